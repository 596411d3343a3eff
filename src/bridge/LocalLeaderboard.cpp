/*
 * Keeps two score boards in memory and mirrors them to one JSON file. Submitting and reading both
 * go through a load that touches the file only once, so the in-memory lists are the authority
 * afterwards. Each accepted submission rewrites the whole file with both boards. The lists stay
 * sorted highest first, which insertion depends on.
 */
#include "bridge/LocalLeaderboard.h"

#include <algorithm>
#include <functional>

#include <json/value.h>
#include <json/writer.h>

#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"

namespace numora {

namespace {

constexpr const char* kTag = "bridge";
constexpr const char* kBoardNames[2] = {"scores", "highest numbers"};
constexpr const char* kBoardKeys[2] = {"0", "1"};

bool validBoard(int board) { return board == 0 || board == 1; }

}  // namespace

std::string LocalLeaderboard::filePath() { return engine::FileUtils::shared().getWritablePath() + kFileName; }

namespace {

// The entries of one board as the file holds them; false when any of them is not a whole number
// the board can hold (those are left out).
bool readBoard(const Json::Value& list, std::vector<long long>& entries) {
    if (!list.isArray()) return false;
    bool intact = true;
    for (const Json::Value& v : list) {
        // isInt64 before asInt64: the conversion aborts on anything outside 64 bits (1e19,
        // 18446744073709551615), and a fraction is no score.
        if (v.isInt64()) {
            entries.push_back(v.asInt64());
        } else {
            intact = false;
        }
    }
    return intact;
}

}  // namespace

void LocalLeaderboard::load() {
    if (loaded_) return;
    // Set before reading, so a failed read is not retried and a second call cannot append the
    // file's entries again.
    loaded_ = true;
    if (file_.read(filePath()) != engine::RecordFile::Found::TEXT) return;
    Json::Value root;
    if (!engine::RecordFile::parseObject(file_.text(), root)) {
        file_.markDamaged("the leaderboards start empty");
        return;
    }
    bool intact = true;
    // An unknown member counts as damage because submit writes back only the two known keys, which
    // would drop it.
    for (const std::string& name : root.getMemberNames()) {
        if (name != kBoardKeys[0] && name != kBoardKeys[1]) intact = false;
    }
    for (int b = 0; b < 2; ++b) {
        // A missing board is not damage; it just stays empty.
        if (!root.isMember(kBoardKeys[b])) continue;
        if (!readBoard(root[kBoardKeys[b]], boards_[b])) intact = false;
        // The file's order is not relied on: the binary search in submit needs a descending list.
        std::sort(boards_[b].begin(), boards_[b].end(), std::greater<>());
        if (boards_[b].size() > kKept) boards_[b].resize(kKept);
    }
    if (!intact) file_.markDamaged("the leaderboards keep only the entries that can be read");
}

bool LocalLeaderboard::submit(int board, long long score) {
    if (!validBoard(board)) return false;
    // Must come before the insertion, or the rewrite below would leave out the scores already in
    // the file.
    load();
    auto& list = boards_[board];
    // Finds the first entry smaller than the score, so ties go after their equals: 70 into 90, 70,
    // 50 lands at index 2. A score below ten kept ones is appended, then cut by the resize.
    list.insert(std::upper_bound(list.begin(), list.end(), score, std::greater<>()), score);
    if (list.size() > kKept) list.resize(kKept);

    Json::Value root(Json::objectValue);
    for (int b = 0; b < 2; ++b) {
        Json::Value array(Json::arrayValue);
        for (long long s : boards_[b]) array.append(Json::Int64(s));
        root[kBoardKeys[b]] = array;
    }
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return file_.replace(Json::writeString(writer, root) + "\n");
}

std::vector<long long> LocalLeaderboard::entries(int board) {
    if (!validBoard(board)) return {};
    load();
    return boards_[board];
}

std::string LocalLeaderboard::describe(int board) {
    if (!validBoard(board)) return "Numora: there is no leaderboard " + std::to_string(board) + "\n";
    std::string text = std::string("Numora, best ") + kBoardNames[board] + " on this computer:\n";
    const std::vector<long long> list = entries(board);
    if (list.empty()) return text + "  (none yet: finish a game)\n";
    for (std::size_t i = 0; i < list.size(); ++i)
        text += "  " + std::to_string(i + 1) + ". " + std::to_string(list[i]) + "\n";
    return text;
}

}  // namespace numora
