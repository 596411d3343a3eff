#include "bridge/LocalLeaderboard.h"

#include <algorithm>
#include <functional>

#include <json/reader.h>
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

void LocalLeaderboard::load() {
    if (loaded_) return;
    loaded_ = true;
    const std::string text = engine::FileUtils::shared().getStringFromFile(filePath());
    if (text.empty()) return;
    Json::Value root;
    Json::Reader reader;
    if (!reader.parse(text, root, false) || !root.isObject()) {
        ENGINE_WARN(kTag, "%s is damaged; the leaderboards start empty", filePath().c_str());
        return;
    }
    for (int b = 0; b < 2; ++b) {
        const Json::Value& list = root[kBoardKeys[b]];
        if (!list.isArray()) continue;
        for (const Json::Value& v : list) {
            if (v.isIntegral()) boards_[b].push_back(v.asInt64());
        }
        std::sort(boards_[b].begin(), boards_[b].end(), std::greater<>());
        if (boards_[b].size() > kKept) boards_[b].resize(kKept);
    }
}

bool LocalLeaderboard::submit(int board, long long score) {
    if (!validBoard(board)) return false;
    load();
    auto& list = boards_[board];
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
    if (!engine::FileUtils::shared().writeStringAtomically(Json::writeString(writer, root) + "\n",
                                                           filePath())) {
        ENGINE_WARN(kTag, "cannot write %s", filePath().c_str());
        return false;
    }
    return true;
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
