// Feeds arbitrary text to the native entry point with the helper's callbacks registered. Every
// value a callback receives is sent back out, and the envelope written for it must be ASCII and
// parse again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <json/reader.h>

#include "bridge/MessageBridge.h"
#include "bridge/NativeEntryPoint.h"
#include "bridge/QuorelFWHelper.h"
#include "bridge/RecordingReceiver.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/NotificationCenter.h"

namespace {

numora::RecordingReceiver& receiver() {
    static numora::RecordingReceiver recording;
    return recording;
}

void checkEnvelopes() {
    for (const std::string& text : receiver().texts()) {
        for (char c : text)
            if (static_cast<unsigned char>(c) >= 0x80 || c == '\n') std::abort();
        Json::Reader reader;
        Json::Value root;
        if (!reader.parse(text, root, false) || !root.isObject()) std::abort();
    }
    receiver().clear();
}

void echo(engine::Node*, const engine::Value& value) {
    numora::MessageBridge::shared().sendMessage("echo", value);
}

void setUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    static numora::QuorelFWHelper helper;
    numora::MessageBridge::shared().setReceiver(&receiver());
    helper.initCallbacks();
    helper.getFriendsScoreAndNames(0, echo, &helper);
    helper.getBannerH(echo, &helper);
    helper.canShowAds(echo, &helper);
    // Notifications the replies post are observed, as a real observer would read them.
    for (const char* name : {"bannerLoad", "unityAdsRewardCallback"})
        engine::NotificationCenter::shared().addObserver(&helper, name, [](engine::Ref*) {});
    receiver().clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpOnce();
    const std::string text(reinterpret_cast<const char*>(data), size);
    numora::bridge::receiveNativeReply(text);
    checkEnvelopes();
    engine::AutoreleasePool::shared().drain();
    return 0;
}
