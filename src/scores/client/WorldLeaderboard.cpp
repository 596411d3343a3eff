/*
 * Fetches a board, and with a token the player's own entries after it, then merges both into one
 * table. Each answer lands in fetched_ or refused_, which open(), poll() and pollRename() empty,
 * so a result is handed out once whether the transport answers at once or frames later. Callbacks
 * check alive_ before touching any member, and the board's also compare asking_ with the number
 * they were sent under. The token and name come from player.json, read when first needed.
 */
#include "scores/client/WorldLeaderboard.h"

#include <json/value.h>

#include <set>
#include <utility>

#include "engine/base/Log.h"
#include "scores/NameCheck.h"
#include "scores/client/ClientFiles.h"

namespace numora::scores {

namespace {

constexpr const char* kTag = "scores";
constexpr int kShown = 10;

// Raises only an ASCII a to z, so text that starts with a digit or a multi-byte character comes
// back unchanged.
std::string capitalised(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

std::string titleOf(int board) { return board == 0 ? "World best scores" : "World top numbers"; }

}  // namespace

WorldLeaderboard::WorldLeaderboard(ScoresTransport& transport, std::string dataDir,
                                   std::function<LeaderboardTable(int)> local)
    : transport_(transport), dataDir_(std::move(dataDir)), local_(std::move(local)) {}

// owned_ is declared before transport_ and so is initialised first; the reference would otherwise
// be bound through an empty pointer.
WorldLeaderboard::WorldLeaderboard(std::unique_ptr<ScoresTransport> transport, std::string dataDir,
                                   std::function<LeaderboardTable(int)> local)
    : owned_(std::move(transport)),
      transport_(*owned_),
      dataDir_(std::move(dataDir)),
      local_(std::move(local)) {}

WorldLeaderboard::~WorldLeaderboard() = default;

// Const because playerName() needs it, hence the mutable fields. A failed read leaves loaded_
// false, so the next call tries the file again; after a success the file is not read here any
// more.
void WorldLeaderboard::loadPlayer() const {
    if (loaded_) return;
    Json::Value root;
    // The token ranked play asked for at the first start with a server; without it there is no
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

// Reads the file again and replaces only the name, so the token and whatever else it holds are
// written back with it. When the file cannot be parsed, the new name lives in memory only.
void WorldLeaderboard::keepName(const std::string& name) {
    if (name.empty() || name == name_) return;
    name_ = name;
    Json::Value root;
    if (!clientfiles::parseObject(clientfiles::read(dataDir_ + "scores/player.json"), root)) return;
    root["name"] = name;
    clientfiles::write(dataDir_ + "scores/player.json", clientfiles::compact(root));
}

// [SECTION] The board

LeaderboardTable WorldLeaderboard::open(int board) {
    loadPlayer();
    // Opening board 0 as request 1 and then board 1 as request 2 leaves asking_ at 2, so a late
    // answer to request 1 is dropped instead of replacing the newer board.
    const unsigned asking = ++asking_;
    fetched_.reset();
    std::weak_ptr<int> alive = alive_;
    const std::string path =
        "/api/v1/leaderboards/" + std::to_string(board) + "?limit=" + std::to_string(kShown);
    transport_.send("GET", path, "", "", [this, alive, asking, board](const ScoresAnswer& a) {
        // The order matters: alive is tested first because reading asking_ needs a living object.
        if (!alive.lock() || asking != asking_) return;
        Json::Value root;
        if (!a.reached || a.status != 200 || !clientfiles::parseObject(a.body, root) ||
            !root["entries"].isArray()) {
            fetched_ = unreachable(board);
            return;
        }
        // Without a token there are no own entries to ask for, so the board is finished after one
        // request.
        if (token_.empty()) {
            fetched_ = finish(board, a.body, std::string());
            return;
        }
        // The player's own entries, to mark them and say where the best of them stands.
        transport_.send("GET", "/api/v1/players/me/entries", token_, "",
                        [this, alive, asking, board, boardBody = a.body](const ScoresAnswer& own) {
                            if (!alive.lock() || asking != asking_) return;
                            // A failure of this second request does not lose the board already
                            // fetched: it is shown without marks or an own place.
                            const bool known = own.reached && own.status == 200;
                            fetched_ = finish(board, boardBody, known ? own.body : std::string());
                        });
    });
    // A blocking transport has answered by now; the page's comes at a later frame.
    transport_.poll();
    if (fetched_) {
        LeaderboardTable table = std::move(*fetched_);
        fetched_.reset();
        return table;
    }
    // Nothing has come yet, so the last world table of this board stands in and poll() delivers
    // the new one later.
    auto last = last_.find(board);
    if (last != last_.end()) return last->second;
    LeaderboardTable loading;
    loading.title = titleOf(board);
    loading.emptyMessage = kLoading;
    return loading;
}

std::optional<LeaderboardTable> WorldLeaderboard::poll() {
    transport_.poll();
    std::optional<LeaderboardTable> table = std::move(fetched_);
    // Moving from an optional leaves it engaged, so without the reset each later poll would report
    // a table again.
    fetched_.reset();
    return table;
}

LeaderboardTable WorldLeaderboard::unreachable(int board) const {
    ENGINE_LOG(kTag, "the world board did not answer: showing this computer's");
    LeaderboardTable table = local_ ? local_(board) : LeaderboardTable();
    table.note = kUnreachable;
    return table;
}

// Builds the table in two passes: the player's entries first, to collect their game ids and best
// rank, then the board's rows, marked when their game is among those ids.
LeaderboardTable WorldLeaderboard::finish(int board, const std::string& boardBody,
                                          const std::string& mineBody) {
    Json::Value fetched, mine;
    clientfiles::parseObject(boardBody, fetched);
    // A null value reads as having no name and no entries, so the steps below need no separate
    // case for an unknown player.
    if (!clientfiles::parseObject(mineBody, mine)) mine = Json::Value();
    if (mine["name"].isString()) keepName(mine["name"].asString());
    LeaderboardTable table;
    table.title = titleOf(board);
    table.emptyMessage = "No games on the world board yet.";
    std::set<int64_t> own;
    int bestRank = 0;
    long long bestValue = 0;
    for (const Json::Value& e : mine["entries"]) {
        if (!e.isObject() || !e["game"].isInt64()) continue;
        own.insert(e["game"].asInt64());
        const Json::Value& rank = e["ranks"][board];
        // The lowest positive rank wins and 0 means none found yet: ranks of 12, 3 and 7 leave 3,
        // together with that entry's value.
        if (rank.isInt() && rank.asInt() > 0 && (bestRank == 0 || rank.asInt() < bestRank)) {
            bestRank = rank.asInt();
            const Json::Value& value = e[board == 0 ? "score" : "highest"];
            bestValue = value.isInt64() ? value.asInt64() : 0;
        }
    }
    for (const Json::Value& e : fetched["entries"]) {
        // Entries without a usable rank or value are passed over before the limit is tested, so
        // they do not use up one of the ten rows.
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
    if (mine["entries"].isArray()) {
        // A best rank of 3 with a value of 1520 reads "You: #3, 1520".
        table.own = bestRank > 0 ? "You: #" + std::to_string(bestRank) + ", " + std::to_string(bestValue)
                                 : "You: not on it yet";
    }
    // Only tables from the server are kept here, so this computer's board never stands in for the
    // world's at the next open().
    last_[board] = table;
    return table;
}

// [SECTION] The player's name

void WorldLeaderboard::rename(const std::string& name) {
    loadPlayer();
    refused_.reset();
    // The server's own check, before asking it: the same answer, at once.
    const std::string why = checkName(name);
    if (!why.empty() || token_.empty()) {
        refused_ = why.empty() ? std::string(kUnreachable) : capitalised(why);
        return;
    }
    Json::Value body(Json::objectValue);
    body["name"] = name;
    // Set before the send, because a blocking transport may run the callback before send()
    // returns.
    renaming_ = true;
    std::weak_ptr<int> alive = alive_;
    transport_.send("PUT", "/api/v1/players/me", token_, clientfiles::compact(body),
                    [this, alive](const ScoresAnswer& a) {
                        if (alive.lock() && renaming_) renamed(a);
                    });
}

// Turns the answer into a reason, where an empty one means the name was taken. Status 429 is
// tested before the body's own reason, so too many tries always gives the wording here.
void WorldLeaderboard::renamed(const ScoresAnswer& a) {
    renaming_ = false;
    Json::Value answer;
    const bool parsed = a.reached && clientfiles::parseObject(a.body, answer);
    std::string why;
    if (!a.reached) {
        why = kUnreachable;
    } else if (a.status == 200 && parsed && answer["name"].isString()) {
        why.clear();
    } else if (a.status == 429) {
        why = "Too many tries: wait a minute";
    } else if (parsed && answer["reason"].isString()) {
        // The server decides what a name may be; its reason is said as it gives it.
        why = capitalised(answer["reason"].asString());
    } else {
        why = "The world board refused it (" + std::to_string(a.status) + ")";
    }
    if (why.empty()) {
        // The name kept is the one the server answered with, not the one that was typed.
        keepName(answer["name"].asString());
        // The rows show names as the server had them: the old name is gone from it now.
        for (auto& [board, table] : last_)
            for (auto& row : table.rows)
                if (row.marked) row.name = name_;
    }
    refused_ = why;
}

// Gives nothing while no answer has come, an empty string once for success, and otherwise the
// reason. A board answer delivered by this same poll waits in fetched_ for poll().
std::optional<std::string> WorldLeaderboard::pollRename() {
    transport_.poll();
    std::optional<std::string> why = std::move(refused_);
    refused_.reset();
    return why;
}

}  // namespace numora::scores
