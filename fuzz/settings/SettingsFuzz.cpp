// Feeds arbitrary bytes to the settings store as its file, then reads and writes every kind.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/storage/FileUtils.h"
#include "engine/storage/SettingsStore.h"

namespace {

const std::string& scratchDir() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/numora-fuzz-settings-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made) std::abort();
        return std::string(made) + "/";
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
    // Whatever was read, a write and flush must give a file that reads back the same value.
    store.setIntegerForKey("qv_match_count", 7);
    if (!store.flush()) std::abort();
    store.reload();
    if (store.getIntegerForKey("qv_match_count", 0) != 7) std::abort();
    return 0;
}
