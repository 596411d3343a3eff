// Feeds arbitrary bytes to the settings store as its file, then reads and writes every kind.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "FuzzScratch.h"
#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/SettingsStore.h"

namespace {

const std::string& scratchDir() {
    static const std::string dir = [] {
        // Atomic but not flushed to disk: a fuzzer writes thousands of files a second.
        engine::FileUtils::shared().setDurableWrites(false);
        engine::Log::setWarningsShown(false);  // every refused value would say so
        return fuzzsupport::scratchFolder("settings");
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& files = engine::FileUtils::shared();
    auto& store = engine::SettingsStore::shared();
    files.setWritablePath(scratchDir());
    std::string text(reinterpret_cast<const char*>(data), size);
    if (!files.writeStringToFile(text, store.filePath())) std::abort();
    store.reload();

    const char* keys[] = {"qv_bestScore", "qv_bestScoreHash", "qv_interstitialFrequency", "qv_audio_disabled",
                          ""};
    for (const char* key : keys) {
        (void)store.getIntegerForKey(key, 1);
        (void)store.getFloatForKey(key, 1.0f);
        (void)store.getBoolForKey(key, true);
        (void)store.getStringForKey(key, "x");
    }
    // Whatever was read, a write and flush must give a file that reads back the same value; the
    // input's first bytes as a float (infinities and NaNs included) and the input as a text must
    // never make the store write what its reader refuses.
    store.setIntegerForKey("qv_match_count", 7);
    float number = 0.0f;
    if (size >= sizeof number) std::memcpy(&number, data, sizeof number);
    store.setFloatForKey("qv_fuzzed_float", number);
    store.setStringForKey("s" + text, text);  // never one of the keys above
    if (!store.flush()) std::abort();
    if (!engine::SettingsStore::isIntact(files.getStringFromFile(store.filePath()))) std::abort();
    // A damaged file is kept, byte for byte, beside the new one; an intact or empty one is not.
    const std::string copy = store.damagedCopyPath();
    const bool damaged = !text.empty() && !engine::SettingsStore::isIntact(text);
    if (copy.empty() == damaged) std::abort();
    if (damaged) {
        if (files.getStringFromFile(copy) != text) std::abort();
        files.removeFile(copy);
    }
    store.reload();
    if (store.getIntegerForKey("qv_match_count", 0) != 7) std::abort();
    if (std::isfinite(number) && store.getFloatForKey("qv_fuzzed_float", 1.0f) != number) std::abort();
    if (!std::isfinite(number) && store.hasKey("qv_fuzzed_float")) std::abort();
    return 0;
}
