// Feeds arbitrary bytes to LocalLeaderboard as its file, then submits a score and reads it back.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "bridge/LocalLeaderboard.h"
#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"

namespace {

using numora::LocalLeaderboard;

void fail(const char* what) {
    std::fprintf(stderr, "leaderboard broken: %s\n", what);
    std::abort();
}

const std::string& scratchDir() {
    static const std::string dir = [] {
        // Atomic but not flushed to disk: a fuzzer writes thousands of files a second.
        engine::FileUtils::shared().setDurableWrites(false);
        engine::Log::setWarningsShown(false);  // every damaged file would say so
        return fuzzsupport::scratchFolder("leaderboard");
    }();
    return dir;
}

// The copies of damaged files in the folder, removed as they are read.
std::vector<std::string> takeCopies() {
    std::vector<std::string> copies;
    for (const auto& entry : std::filesystem::directory_iterator(scratchDir())) {
        if (entry.path().filename().string().rfind("leaderboard.json.damaged-", 0) != 0) continue;
        copies.push_back(engine::FileUtils::shared().getStringFromFile(entry.path().string()));
        std::filesystem::remove(entry.path());
    }
    return copies;
}

bool wellFormed(const std::vector<long long>& entries) {
    return entries.size() <= LocalLeaderboard::kKept &&
           std::is_sorted(entries.begin(), entries.end(), std::greater<>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& files = engine::FileUtils::shared();
    files.setWritablePath(scratchDir());
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!files.writeStringToFile(text, LocalLeaderboard::filePath())) fail("cannot write the file");

    LocalLeaderboard board;
    const std::vector<long long> scores = board.entries(0);
    const std::vector<long long> numbers = board.entries(1);
    if (!wellFormed(scores) || !wellFormed(numbers)) fail("a board out of order or too long");
    (void)board.describe(0);
    (void)board.describe(1);
    if (!board.submit(0, 1234)) fail("a score could not be saved");
    // A damaged file is kept, byte for byte, before it is replaced; nothing else is copied.
    const std::vector<std::string> copies = takeCopies();
    if (copies.size() > 1 || (copies.size() == 1 && copies[0] != text))
        fail("the damaged file was not kept whole");

    // What was written reads back whole: the same entries, and nothing damaged in it.
    LocalLeaderboard later;
    if (later.entries(0) != board.entries(0) || later.entries(1) != numbers)
        fail("the file does not read back");
    if (!later.submit(1, 7)) fail("a second score could not be saved");
    if (!takeCopies().empty()) fail("its own file was called damaged");
    return 0;
}
