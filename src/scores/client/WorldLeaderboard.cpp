#include "scores/client/WorldLeaderboard.h"

#include <httplib.h>
#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"
#include "scores/NameCheck.h"
#include "scores/client/ClientFiles.h"

namespace numora::scores {

namespace {

constexpr const char* kTag = "scores";
constexpr int kShown = 10;

std::unique_ptr<httplib::Client> clientFor(const std::string& url, bool headless) {
    auto client = std::make_unique<httplib::Client>(url);
    // A window gives up soon (the overlay says the board could not be reached); a headless run
    // waits as long as a test's server may take.
    client->set_connection_timeout(headless ? 10 : 2, 0);
    client->set_read_timeout(headless ? 10 : 4, 0);
    return client;
}

std::string capitalised(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

}  // namespace

// [SECTION] Requests, on whichever thread runs them

struct WorldLeaderboard::Fetched {
    std::mutex mutex;
    bool done = false;
    bool reached = false;
    Json::Value board, mine;  // the board's entries; the player's own (null without a token)
    std::string name;         // the player's name as the server has it

    void run(const std::string& url, bool headless, int which, const std::string& token) {
        auto client = clientFor(url, headless);
        Json::Value board, mine;
        bool reached = false;
        auto res = client->Get(
            ("/api/v1/leaderboards/" + std::to_string(which) + "?limit=" + std::to_string(kShown)).c_str());
        if (res && res->status == 200 && clientfiles::parseObject(res->body, board) &&
            board["entries"].isArray()) {
            reached = true;
            if (!token.empty()) {
                auto own = client->Get("/api/v1/players/me/entries", {{"Authorization", "Bearer " + token}});
                if (!own || own->status != 200 || !clientfiles::parseObject(own->body, mine))
                    mine = Json::Value();
            }
        }
        std::lock_guard<std::mutex> lock(mutex);
        this->reached = reached;
        this->board = std::move(board);
        this->mine = std::move(mine);
        if (this->mine["name"].isString()) name = this->mine["name"].asString();
        done = true;
    }
};

struct WorldLeaderboard::Renamed {
    std::mutex mutex;
    bool done = false;
    std::string refused;  // empty: taken
    std::string name;

    void run(const std::string& url, bool headless, const std::string& token, const std::string& wanted) {
        auto client = clientFor(url, headless);
        Json::Value body(Json::objectValue);
        body["name"] = wanted;
        Json::StreamWriterBuilder w;
        w["indentation"] = "";
        auto res = client->Put("/api/v1/players/me", {{"Authorization", "Bearer " + token}},
                               Json::writeString(w, body), "application/json");
        std::string why;
        Json::Value answer;
        if (!res) {
            why = kUnreachable;
        } else if (res->status == 200 && clientfiles::parseObject(res->body, answer) &&
                   answer["name"].isString()) {
            why.clear();
        } else if (res->status == 429) {
            why = "Too many tries: wait a minute";
        } else if (clientfiles::parseObject(res->body, answer) && answer["reason"].isString()) {
            // The server decides what a name may be; its reason is said as it gives it.
            why = capitalised(answer["reason"].asString());
        } else {
            why = "The world board refused it (" + std::to_string(res->status) + ")";
        }
        std::lock_guard<std::mutex> lock(mutex);
        refused = why;
        name = answer["name"].isString() ? answer["name"].asString() : wanted;
        done = true;
    }
};

// [SECTION] The overlay's side, on the main thread

WorldLeaderboard::WorldLeaderboard(std::string url, std::string dataDir, bool headless,
                                   std::function<LeaderboardTable(int)> local)
    : url_(std::move(url)), dataDir_(std::move(dataDir)), headless_(headless), local_(std::move(local)) {
    while (!url_.empty() && url_.back() == '/') url_.pop_back();
}

// A request still under way keeps its answer alive itself; it ends with the program.
WorldLeaderboard::~WorldLeaderboard() = default;

void WorldLeaderboard::loadPlayer() const {
    if (loaded_) return;
    Json::Value root;
    // The token RankedPlay asked for at the first start with a server; without it there is no
    // own place and no name to change, only the board.
    if (!clientfiles::parseObject(clientfiles::read(dataDir_ + "scores/player.json"), root) ||
        !root["token"].isString())
        return;
    loaded_ = true;
    token_ = root["token"].asString();
    name_ = root["name"].isString() ? root["name"].asString() : std::string();
}

std::string WorldLeaderboard::playerName() const {
    loadPlayer();
    return token_.empty() ? std::string() : name_;
}

void WorldLeaderboard::keepName(const std::string& name) {
    if (name.empty() || name == name_) return;
    name_ = name;
    Json::Value root;
    if (!clientfiles::parseObject(clientfiles::read(dataDir_ + "scores/player.json"), root)) return;
    root["name"] = name;
    Json::StreamWriterBuilder w;
    w["indentation"] = "";
    engine::FileUtils::shared().writeStringAtomically(Json::writeString(w, root),
                                                      dataDir_ + "scores/player.json");
}

LeaderboardTable WorldLeaderboard::open(int board) {
    loadPlayer();
    board_ = board;
    auto fetched = std::make_shared<Fetched>();
    if (headless_) {
        fetched->run(url_, true, board, token_);
        fetching_.reset();
        return finish(board, *fetched);
    }
    fetching_ = fetched;
    std::thread([fetched, url = url_, board, token = token_] {
        fetched->run(url, false, board, token);
    }).detach();
    auto last = last_.find(board);
    if (last != last_.end()) return last->second;
    LeaderboardTable loading;
    loading.title = board == 0 ? "World best scores" : "World top numbers";
    loading.emptyMessage = kLoading;
    return loading;
}

std::optional<LeaderboardTable> WorldLeaderboard::poll() {
    if (!fetching_) return std::nullopt;
    std::shared_ptr<Fetched> fetched = fetching_;
    {
        std::lock_guard<std::mutex> lock(fetched->mutex);
        if (!fetched->done) return std::nullopt;
    }
    fetching_.reset();
    return finish(board_, *fetched);
}

LeaderboardTable WorldLeaderboard::finish(int board, const Fetched& fetched) {
    if (!fetched.reached) {
        ENGINE_LOG(kTag, "the world board did not answer: showing this computer's");
        LeaderboardTable table = local_ ? local_(board) : LeaderboardTable();
        table.note = kUnreachable;
        return table;
    }
    keepName(fetched.name);
    LeaderboardTable table;
    table.title = board == 0 ? "World best scores" : "World top numbers";
    table.emptyMessage = "No games on the world board yet.";
    std::set<int64_t> own;
    int bestRank = 0;
    long long bestValue = 0;
    for (const Json::Value& e : fetched.mine["entries"]) {
        if (!e.isObject() || !e["game"].isInt64()) continue;
        own.insert(e["game"].asInt64());
        const Json::Value& rank = e["ranks"][board];
        if (rank.isInt() && rank.asInt() > 0 && (bestRank == 0 || rank.asInt() < bestRank)) {
            bestRank = rank.asInt();
            const Json::Value& value = e[board == 0 ? "score" : "highest"];
            bestValue = value.isInt64() ? value.asInt64() : 0;
        }
    }
    for (const Json::Value& e : fetched.board["entries"]) {
        if (!e.isObject() || !e["rank"].isInt() || !e["value"].isInt64()) continue;
        if (table.rows.size() >= static_cast<std::size_t>(kShown)) break;
        LeaderboardTable::Row row;
        row.rank = e["rank"].asInt();
        row.value = std::to_string(e["value"].asInt64());
        row.name = e["name"].isString() ? e["name"].asString() : std::string();
        // Long names keep clear of the value (the board takes up to 24 characters).
        if (row.name.size() > 16) row.name = row.name.substr(0, 14) + "..";
        row.marked = e["game"].isInt64() && own.count(e["game"].asInt64()) > 0;
        table.rows.push_back(row);
    }
    // Only where the server knew the player (an unknown token reads the board, nothing more).
    if (fetched.mine["entries"].isArray()) {
        table.own = bestRank > 0 ? "You: #" + std::to_string(bestRank) + ", " + std::to_string(bestValue)
                                 : "You: not on it yet";
    }
    last_[board] = table;
    return table;
}

void WorldLeaderboard::rename(const std::string& name) {
    loadPlayer();
    refusedNow_.reset();
    // The server's own check, before asking it: the same answer, at once.
    const std::string why = checkName(name);
    if (!why.empty() || token_.empty()) {
        refusedNow_ = why.empty() ? std::string(kUnreachable) : capitalised(why);
        return;
    }
    auto renamed = std::make_shared<Renamed>();
    renaming_ = renamed;
    if (headless_) {
        renamed->run(url_, true, token_, name);
        return;
    }
    std::thread([renamed, url = url_, token = token_, name] {
        renamed->run(url, false, token, name);
    }).detach();
}

std::optional<std::string> WorldLeaderboard::pollRename() {
    if (refusedNow_) {
        std::optional<std::string> why = refusedNow_;
        refusedNow_.reset();
        return why;
    }
    if (!renaming_) return std::nullopt;
    std::shared_ptr<Renamed> renamed = renaming_;
    std::lock_guard<std::mutex> lock(renamed->mutex);
    if (!renamed->done) return std::nullopt;
    renaming_.reset();
    if (renamed->refused.empty()) {
        keepName(renamed->name);
        // The rows show names as the server had them: the old name is gone from it now.
        for (auto& [board, table] : last_)
            for (auto& row : table.rows)
                if (row.marked) row.name = renamed->name;
    }
    return renamed->refused;
}

}  // namespace numora::scores
