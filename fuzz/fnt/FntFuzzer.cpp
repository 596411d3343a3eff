// Feeds arbitrary bytes to the bitmap-font parser, then lays out a few texts with the font it
// made (through a file, as the game loads it) and checks that the layout stays sane.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "FuzzScratch.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/scene/BitmapFont.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/storage/FileUtils.h"

namespace {

// Aborting is what makes the fuzzer stop and keep the input as a failure.
void fail(const char* what) {
    std::fprintf(stderr, "font invariant broken: %s\n", what);
    std::abort();
}

// Every input is written to this same path, so the file holds only the latest font.
const std::string& fontPath() {
    static const std::string path = [] {
        return fuzzsupport::scratchFolder("fnt") + "font.fnt";
    }();
    return path;
}

// Rejects NaN and infinity anywhere and negative sizes. A size of zero passes, and so does a
// negative origin.
bool finite(const engine::Rect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height) && r.size.width >= 0.0f && r.size.height >= 0.0f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The initialiser runs on the first input only, and its settings stay in force for the rest of
    // the process.
    static const bool once = [] {
        engine::Director::shared().setContentScaleFactor(5.0f);
        engine::Log::setWarningsShown(false);  // every damaged font would say so
        return true;
    }();
    (void)once;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Null is an acceptable answer for damaged text. It is remembered, because loading the same
    // bytes from the file has to end the same way.
    engine::BitmapFont* parsed = engine::BitmapFont::createFromText(text, "");
    if (parsed) {
        if (parsed->getLineHeight() <= 0) fail("usable font without a line height");
        if (parsed->getPageCount() > static_cast<std::size_t>(engine::BitmapFont::kMaxPages))
            fail("too many pages");
        for (std::size_t i = 0; i < parsed->getPageCount(); ++i) {
            const std::string page = parsed->getPagePath(static_cast<int>(i));
            // Refuses an absolute path and ".." as a whole path component at the start, in the
            // middle or at the end: "a/../b.png" fails, while "a..b.png" passes. An empty path is
            // allowed.
            if (!page.empty() && (page.front() == '/' || page == ".." || page.rfind("../", 0) == 0 ||
                                  page.find("/../") != std::string::npos ||
                                  (page.size() >= 3 && page.compare(page.size() - 3, 3, "/..") == 0)))
                fail("page outside the font's folder");
        }
    }

    // The path is the same for every input, so a cached font from an earlier one could otherwise
    // be laid out in place of this one.
    engine::BitmapFont::purgeCache();
    if (!engine::FileUtils::shared().writeStringToFile(std::string(text), fontPath()))
        fail("cannot write the font");
    // Plain digits, then a line break and a space, then two-byte UTF-8 letters followed by a byte
    // that is never valid in UTF-8.
    for (const char* sample : {"0123456789", "AB\nC D", "\xC3\xA9t\xC3\xA9 \xFF"}) {
        engine::Label* label =
            engine::Label::createWithBMFont(fontPath(), sample, engine::TextHAlignment::CENTER, 30);
        // A label is expected even when the font was refused; only its font may then be null.
        if (!label) fail("no label");
        if ((label->getFont() != nullptr) != (parsed != nullptr)) fail("file and text parse differently");
        const engine::Size box = label->getContentSize();
        if (!finite(engine::Rect(engine::Vec2(), box))) fail("bad content size");
        for (std::size_t i = 0; i < label->getGlyphCount(); ++i) {
            if (!finite(label->getGlyphRect(i))) fail("bad glyph box");
        }
    }
    // Comes last because the parsed font and the labels are used up to here. Draining for each
    // input keeps released objects from piling up over a long run.
    engine::AutoreleasePool::shared().drain();
    return 0;
}
