// Feeds arbitrary bytes to the leaderboard's dates file, then dates a board and records a game.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "bridge/LeaderboardHistory.h"
#include "engine/storage/FileUtils.h"

namespace {

const std::string& scratchDir() {
    static const std::string dir = [] {
        engine::FileUtils::shared().setDurableWrites(false);
        return fuzzsupport::scratchFolder("leaderboard-dates");
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& files = engine::FileUtils::shared();
    files.setWritablePath(scratchDir());
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!files.writeStringToFile(text, numora::LeaderboardHistory::filePath())) std::abort();
    numora::LeaderboardHistory history;
    history.setClock([] { return static_cast<std::time_t>(1798192800); });
    const std::vector<long long> board = {900, 500, 500, 300, 7, 0, -1};
    for (int b : {0, 1, 2}) {
        const numora::LeaderboardHistory::Dated dated = history.date(b, board);
        if (b < 2 && dated.dates.size() != board.size()) std::abort();
        if (dated.latest >= static_cast<int>(board.size())) std::abort();
        if (history.records(b).size() > numora::LeaderboardHistory::kMaxRecords) std::abort();
    }
    // Whatever was read, a new game is kept, last, with its time, and reads back so.
    if (!history.record(0, 500, 0)) std::abort();
    numora::LeaderboardHistory again;
    const auto records = again.records(0);
    if (records.empty() || records.back().value != 500 || records.back().at != "2026-12-25T10:00:00Z")
        std::abort();
    return 0;
}
