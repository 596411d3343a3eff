#include "WebPageServices.h"

#include <emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bridge/NoticeNode.h"
#include "bridge/WebNativeSide.h"

// [SECTION] The browser's side

// The JavaScript below is the browser's; clang-format would take it for C++.
// clang-format off

// The picture at `path` (the page's file system) and the text, to the share sheet when the
// browser can share files, else downloaded and copied. Says how it went through
// numora_web_share_done: 1 shared, 2 downloaded and copied, 3 downloaded only, 0 nothing done.
// Only ever runs from the player's own tap on a share button.
EM_JS(void, numora_page_share, (const char* titlePtr, const char* messagePtr, const char* pathPtr), {
    var title = UTF8ToString(titlePtr), text = UTF8ToString(messagePtr), path = UTF8ToString(pathPtr);
    function done(how) { Module.ccall('numora_web_share_done', null, ['number'], [how]); }
    var bytes = null;
    try { bytes = FS.readFile(path); } catch (e) { bytes = null; }
    var name = 'numora-' + new Date().toISOString().replace(/[:.]/g, '-') + '.png';
    var file = null;
    if (bytes && typeof File === 'function') file = new File([bytes], name, { type: 'image/png' });
    function download() {
        if (!bytes) return false;
        var url = URL.createObjectURL(new Blob([bytes], { type: 'image/png' }));
        var a = document.createElement('a');
        a.href = url;
        a.download = name;
        document.body.appendChild(a);
        a.click();
        a.remove();
        setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
        return true;
    }
    function fallBack() {
        var downloaded = download();
        var copied = navigator.clipboard && navigator.clipboard.writeText ?
            navigator.clipboard.writeText(text) : Promise.reject(new Error('no clipboard'));
        copied.then(function () { done(downloaded ? 2 : 0); },
                    function () { done(downloaded ? 3 : 0); });
    }
    var data = file ? { files: [file], title: title, text: text } : null;
    if (data && navigator.share && navigator.canShare && navigator.canShare(data)) {
        navigator.share(data).then(function () { done(1); }, function (e) {
            // The player closing the sheet is their answer, not a failure to fall back from.
            if (e && e.name === 'AbortError') { console.log('numora: share cancelled'); return; }
            fallBack();
        });
    } else {
        fallBack();
    }
});

// A new tab on the link; 0 when the browser blocked it.
EM_JS(int, numora_page_open_url, (const char* urlPtr), {
    var w = window.open(UTF8ToString(urlPtr), '_blank');
    if (!w) return 0;
    try { w.opener = null; } catch (e) {}
    return 1;
});

// clang-format on

// [SECTION] The game's side

extern "C" EMSCRIPTEN_KEEPALIVE void numora_web_share_done(int how) {
    switch (how) {
        case 1:
            std::puts("numora: shared through the browser's share sheet");
            numora::NoticeNode::show({"Shared"});
            break;
        case 2:
        case 3:
            std::puts(how == 2 ? "numora: shared by download, the text on the clipboard"
                               : "numora: shared by download");
            numora::NoticeNode::show(how == 2 ? std::vector<std::string>{"The picture is downloaded",
                                                                         "The text is on the clipboard"}
                                              : std::vector<std::string>{"The picture is downloaded"});
            break;
        default:
            std::puts("numora: the picture could not be shared");
            numora::NoticeNode::show({"The picture could not be shared"});
            break;
    }
}

namespace {
numora::WebNativeSide* gSide = nullptr;
}

// Test hook: a message to the native side as if the game had sent it (the web test shares a
// picture it captured, without playing a game to its end).
extern "C" EMSCRIPTEN_KEEPALIVE void numora_web_debug_native_message(const char* json) {
    if (gSide && json) gSide->receive(json);
}

namespace numora {

void installPageServices(WebNativeSide& side) {
    gSide = &side;
    DesktopNativeSide& page = side.fallback();
    page.setLocalNote("Your games in this browser");
    page.setShareHandler(
        [](const std::string& title, const std::string& message, const std::string& picture) {
            numora_page_share(title.c_str(), message.c_str(), picture.c_str());
        });
    page.setUrlOpener([](const std::string& url) { return numora_page_open_url(url.c_str()) != 0; });
}

}  // namespace numora
