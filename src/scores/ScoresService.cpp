/*
 * Serves the leaderboard over HTTP: it registers players, deals seeds, takes finished games and
 * answers with boards and ranks. A submitted game is claimed in the store, checked by the verifier
 * pool against the seed dealt, then accepted or released again. Handlers run on the server's
 * worker threads and share the store, the rate limiters and the cached boards; a mutex guards that
 * cache, and a write count tells which database reads are too old to keep. bind() has to succeed
 * before run(), which serves until stop().
 */
#include "scores/ScoresService.h"

#include <httplib.h>
#include <json/value.h>
#include <json/writer.h>

#include <sys/socket.h>

#include <ctime>

#include "scores/NameCheck.h"
#include "scores/PlayerToken.h"
#include "scores/SubmissionRequest.h"

namespace numora::scores {

namespace {

// Each cached board is read from the database at this length whatever limit was asked, so one read
// serves the smaller limits too.
constexpr int kBoardMax = 100;

std::string nowUtc() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

std::string jsonString(const std::string& s) { return Json::valueToQuotedString(s.c_str()); }

void reply(httplib::Response& res, int status, const std::string& json) {
    res.status = status;
    res.set_content(json, "application/json");
}

void replyError(httplib::Response& res, int status, const std::string& code, const std::string& reason) {
    reply(res, status, "{\"error\":" + jsonString(code) + ",\"reason\":" + jsonString(reason) + "}");
}

std::string entriesJson(const std::vector<BoardEntry>& entries, std::size_t count) {
    std::string out = "[";
    for (std::size_t i = 0; i < count && i < entries.size(); ++i) {
        const BoardEntry& e = entries[i];
        if (i) out += ',';
        out += "{\"rank\":" + std::to_string(e.rank) + ",\"game\":" + std::to_string(e.game) +
               ",\"name\":" + jsonString(e.name) + ",\"value\":" + std::to_string(e.value) +
               ",\"at\":" + jsonString(e.at) + "}";
    }
    return out + "]";
}

// A whole number from a query parameter; `fallback` when absent, nullopt when not a number.
std::optional<long> intParam(const httplib::Request& req, const char* name, long fallback) {
    if (!req.has_param(name)) return fallback;
    const std::string v = req.get_param_value(name);
    // Nine digits at most keep std::stol in range even where long has 32 bits: 999999999 is below
    // 2147483647. Digits alone pass, so "-1" and "1e3" are refused and no caller has to check for
    // a negative.
    if (v.empty() || v.size() > 9) return std::nullopt;
    for (char c : v)
        if (c < '0' || c > '9') return std::nullopt;
    return std::stol(v);
}

}  // namespace

// Each limiter gets the same figure as rate and as burst: with 30 a minute, 30 requests may come
// at once, and after that one more every 2 seconds.
ScoresService::ScoresService(ScoreStore& store, VerifierPool& verifiers, const Limits& limits,
                             std::string program)
    : store_(store),
      verifiers_(verifiers),
      limits_(limits),
      program_(std::move(program)),
      server_(std::make_unique<httplib::Server>()),
      startsByAddress_(limits.perAddressPerMinute, limits.perAddressPerMinute),
      startsByPlayer_(limits.perPlayerPerMinute, limits.perPlayerPerMinute),
      submitsByAddress_(limits.perAddressPerMinute, limits.perAddressPerMinute),
      submitsByPlayer_(limits.perPlayerPerMinute, limits.perPlayerPerMinute),
      playersByAddress_(limits.playersPerAddressPerMinute, limits.playersPerAddressPerMinute) {
    const int threads = limits_.threads;
    server_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    server_->set_payload_max_length(limits_.maxBodyBytes);
    // A client that stops sending or reading frees its thread after these.
    server_->set_read_timeout(limits_.readTimeoutSeconds, 0);
    server_->set_write_timeout(limits_.writeTimeoutSeconds, 0);
    server_->set_keep_alive_timeout(5);
    // An answer goes out whole at once: without this, small answers wait on the peer's delayed ACK
    // (40 ms a read on keep-alive connections).
    server_->set_tcp_nodelay(true);
    server_->set_keep_alive_max_count(10000);
    routes();
}

ScoresService::~ScoresService() = default;

bool ScoresService::bind(const std::string& host, int port) {
    // The library listens with a queue of 5 connections not yet accepted: past that, the kernel
    // drops a new connection's last handshake packet and the client, which thinks itself
    // connected, waits for retransmissions (1 s, 3 s, ...) before its first answer. 64 clients
    // arriving at once (a proxy's connections after a restart) waited up to 4 s. The socket is
    // caught as it is made and listened on again with the longest queue the system allows.
    int listening = -1;
    server_->set_socket_options([&listening](int sock) {
        httplib::default_socket_options(sock);
        listening = sock;
    });
    bool bound;
    if (port == 0) {
        port_ = server_->bind_to_any_port(host.c_str());
        bound = port_ > 0;
    } else {
        port_ = port;
        bound = server_->bind_to_port(host.c_str(), port);
    }
    // The callback above refers to the local `listening`, so it must not stay installed once this
    // function returns.
    server_->set_socket_options(httplib::default_socket_options);
    if (bound && listening >= 0) ::listen(listening, SOMAXCONN);
    return bound;
}

bool ScoresService::run() { return server_->listen_after_bind(); }

void ScoresService::stop() { server_->stop(); }

// Call it after the store has the write, not before: a read begun between the two would carry the
// new count, miss the write and still be kept. Raising `writes` also marks a read now under way as
// too old, though it is left to finish.
void ScoresService::forgetBoards() {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    for (CachedBoard& c : cache_) {
        c.valid = false;
        ++c.writes;
    }
}

// Gives the JSON of board `b` cut to `limit`, or null when the database did not answer. It comes
// from the cache, from another thread's read after a wait, or from a read made here. The shared
// pointer keeps the text alive after the lock is gone, even if the cache drops it meanwhile.
std::shared_ptr<const std::string> ScoresService::boardBody(int b, int limit) {
    const auto now = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(cacheMutex_);
    CachedBoard& c = cache_[b];
    for (;;) {
        // An old board will do while a refresh is under way, but only a valid one: after a write
        // nobody is answered from what was cached before.
        if (c.valid && (now - c.at < limits_.boardCacheFor || c.lastReadGoing)) break;
        // Stale: one reader reads the database again, outside the lock, while the others answer
        // from the board a second old. Forgotten since a write: every reader needs a read begun
        // after it, so they wait for one such read instead of all asking the database at once
        // (64 at once took 80 ms where one takes 1).
        if (c.lastReadGoing && c.lastReadAt == c.writes) {
            const unsigned awaited = c.lastReadAt;
            boardRead_.wait(lock, [&] { return !c.lastReadGoing || c.lastReadAt != awaited; });
            // The database did not answer that reader: nor would it this one, now.
            if (!c.lastReadGoing && c.lastReadAt == awaited && c.lastReadFailed) return nullptr;
            continue;
        }
        const unsigned writes = c.writes;
        // Example: read A starts at count 7, a rename makes it 8, and reader B starts a second
        // read at 8. When A returns, lastReadAt is 8, so A leaves the flags to B, answers its own
        // request and keeps nothing; B's result goes into the cache.
        c.lastReadAt = writes;
        c.lastReadGoing = true;
        c.lastReadFailed = false;
        lock.unlock();
        auto fresh = store_.top(b, kBoardMax);
        lock.lock();
        if (c.lastReadAt == writes) {
            c.lastReadGoing = false;
            c.lastReadFailed = !fresh;
        }
        // Waiters are woken on failure as well, or they would sleep until some other read ended.
        boardRead_.notify_all();
        if (!fresh) return nullptr;
        // A write during the read may be missing from it: answered, not kept.
        if (c.writes != writes)
            return std::make_shared<const std::string>("{\"entries\":" + entriesJson(*fresh, limit) + "}");
        c.entries = std::move(*fresh);
        // `now` was taken on entry, before the read, so the board counts as slightly older than it
        // is, not newer.
        c.at = now;
        c.valid = true;
        c.bodies.clear();
        break;
    }
    // Each limit gets its text on first use and shares it until the next refresh; the route lets
    // through 1 to 100, so there are at most 100 texts a board.
    std::shared_ptr<const std::string>& body = c.bodies[limit];
    if (!body)
        body = std::make_shared<const std::string>("{\"entries\":" + entriesJson(c.entries, limit) + "}");
    return body;
}

void ScoresService::routes() {
    auto& s = *server_;
    // Who sends: the token of "Authorization: Bearer TOKEN", checked against the stored hashes.
    auto who = [this](const httplib::Request& req, httplib::Response& res) -> std::optional<Player> {
        const std::string header = req.get_header_value("Authorization");
        const std::string prefix = "Bearer ";
        // The well-formed check runs only once the prefix has matched, so substr() starts within
        // the header. A malformed token is refused here without a database query.
        if (header.compare(0, prefix.size(), prefix) != 0 ||
            !isWellFormedToken(header.substr(prefix.size()))) {
            replyError(res, 401, "no_token", "send the player's token as Authorization: Bearer TOKEN");
            return std::nullopt;
        }
        auto player = store_.playerByTokenHash(hashPlayerToken(header.substr(prefix.size())));
        if (!player) replyError(res, 401, "unknown_token", "this token is not one the server issued");
        return player;
    };
    auto limited = [](RateLimiter& limiter, const std::string& key, httplib::Response& res) {
        int wait = 0;
        // The result is inverted: true means refused, with the 429 already written, so handlers
        // return at once.
        if (limiter.allow(key, wait)) return false;
        res.set_header("Retry-After", std::to_string(wait));
        replyError(res, 429, "rate_limited",
                   "too many requests; try again in " + std::to_string(wait) + " s");
        return true;
    };

    s.Get("/api/v1/health", [this](const httplib::Request&, httplib::Response& res) {
        if (store_.healthy()) {
            reply(res, 200, "{\"status\":\"ok\"}");
        } else {
            replyError(res, 503, "database_unavailable", "the database does not answer");
        }
    });

    s.Get(R"(/api/v1/leaderboards/([01]))", [this](const httplib::Request& req, httplib::Response& res) {
        const int b = req.matches[1].str() == "1" ? 1 : 0;
        auto limit = intParam(req, "limit", 10);
        if (!limit || *limit < 1)
            return replyError(res, 400, "bad_limit", "limit is a whole number from 1 to 100");
        auto body = boardBody(b, static_cast<int>(std::min<long>(*limit, kBoardMax)));
        if (!body) return replyError(res, 503, "database_unavailable", "the database does not answer");
        reply(res, 200, *body);
    });

    s.Get(R"(/api/v1/leaderboards/([01])/around/(\d{1,18}))",
          [this](const httplib::Request& req, httplib::Response& res) {
              const int b = req.matches[1].str() == "1" ? 1 : 0;
              // Eighteen digits stay below the 19-digit maximum of int64_t, so std::stoll cannot
              // overflow on what the pattern lets through.
              const int64_t game = std::stoll(req.matches[2].str());
              auto radius = intParam(req, "radius", 5);
              if (!radius || *radius > 25)
                  return replyError(res, 400, "bad_radius", "radius is a whole number from 0 to 25");
              int64_t rank = 0;
              auto entries = store_.around(b, game, static_cast<int>(*radius), rank);
              if (!entries) return replyError(res, 404, "unknown_entry", "no accepted game has this number");
              reply(res, 200,
                    "{\"rank\":" + std::to_string(rank) +
                        ",\"entries\":" + entriesJson(*entries, entries->size()) + "}");
          });

    s.Post("/api/v1/players", [this, limited](const httplib::Request& req, httplib::Response& res) {
        if (limited(playersByAddress_, req.remote_addr, res)) return;
        std::string name;
        if (!parseNameBody(req.body, name))
            return replyError(res, 400, "bad_body", "send {\"name\": \"...\"}");
        const std::string why = checkName(name);
        if (!why.empty()) return replyError(res, 400, "bad_name", why);
        const std::string token = newPlayerToken();
        auto id = store_.createPlayer(name, hashPlayerToken(token), nowUtc());
        if (!id) return replyError(res, 503, "database_unavailable", "the database does not answer");
        reply(res, 201,
              "{\"player\":" + std::to_string(*id) + ",\"name\":" + jsonString(name) +
                  ",\"token\":" + jsonString(token) + "}");
    });

    s.Put("/api/v1/players/me", [this, who](const httplib::Request& req, httplib::Response& res) {
        auto player = who(req, res);
        if (!player) return;
        std::string name;
        if (!parseNameBody(req.body, name))
            return replyError(res, 400, "bad_body", "send {\"name\": \"...\"}");
        const std::string why = checkName(name);
        if (!why.empty()) return replyError(res, 400, "bad_name", why);
        if (!store_.renamePlayer(player->id, name))
            return replyError(res, 503, "database_unavailable", "the database does not answer");
        // Board entries carry names, so cached boards would go on showing the old one.
        forgetBoards();
        reply(res, 200, "{\"player\":" + std::to_string(player->id) + ",\"name\":" + jsonString(name) + "}");
    });

    s.Get("/api/v1/players/me/entries", [this, who](const httplib::Request& req, httplib::Response& res) {
        auto player = who(req, res);
        if (!player) return;
        auto entries = store_.entriesOf(player->id, 100);
        if (!entries) return replyError(res, 503, "database_unavailable", "the database does not answer");
        std::string out = "{\"player\":" + std::to_string(player->id) +
                          ",\"name\":" + jsonString(player->name) + ",\"entries\":[";
        for (std::size_t i = 0; i < entries->size(); ++i) {
            const OwnEntry& e = (*entries)[i];
            if (i) out += ',';
            out += "{\"game\":" + std::to_string(e.game) + ",\"score\":" + std::to_string(e.score) +
                   ",\"highest\":" + std::to_string(e.highest) + ",\"at\":" + jsonString(e.at) +
                   ",\"ranks\":[" + std::to_string(e.scoreRank) + "," + std::to_string(e.highestRank) + "]}";
        }
        reply(res, 200, out + "]}");
    });

    s.Post("/api/v1/games", [this, who, limited](const httplib::Request& req, httplib::Response& res) {
        // The address is checked first because it needs no database; the player's own limit needs
        // the id that the token lookup yields.
        if (limited(startsByAddress_, req.remote_addr, res)) return;
        auto player = who(req, res);
        if (!player) return;
        if (limited(startsByPlayer_, std::to_string(player->id), res)) return;
        const uint64_t seed = newDealtSeed();
        auto id = store_.createGame(player->id, seed, nowUtc());
        if (!id) return replyError(res, 503, "database_unavailable", "the database does not answer");
        reply(res, 201, "{\"game\":" + std::to_string(*id) + ",\"seed\":\"" + std::to_string(seed) + "\"}");
    });

    // From the claim on, each way out has to either accept the game or release it; otherwise it
    // stays in "verifying" until the claim expires after kClaimExpirySeconds, and the player gets
    // 409 meanwhile. The checks before the claim can simply return.
    s.Post(R"(/api/v1/games/(\d{1,18})/submission)", [this, who, limited](const httplib::Request& req,
                                                                          httplib::Response& res) {
        if (limited(submitsByAddress_, req.remote_addr, res)) return;
        auto player = who(req, res);
        if (!player) return;
        if (limited(submitsByPlayer_, std::to_string(player->id), res)) return;
        const int64_t id = std::stoll(req.matches[1].str());
        SubmissionRequest submission;
        std::string error;
        if (!submission.parse(req.body, error)) return replyError(res, 400, "bad_body", error);
        auto game = store_.game(id);
        if (!game) return replyError(res, 404, "unknown_game", "the server dealt no game with this number");
        // Ownership is settled before the claim, so a stranger cannot lock a game by submitting to
        // it.
        if (game->player != player->id)
            return replyError(res, 403, "not_your_game", "this game was dealt to another player");
        // Of two submissions at the same moment one wins the claim; the other reads the state
        // anew, as the copy from before may still say "open", and reports for example "verifying".
        if (!store_.claimGame(id)) {
            auto now = store_.game(id);
            const std::string state = now ? now->state : "unknown";
            return replyError(res, 409, "already_submitted",
                              "this game was submitted already (" + state + ")");
        }
        // The seed comes from the stored game, not from the request; the score and highest number
        // are just what the player claims.
        VerifyJob job{game->seed, submission.score, submission.highest, submission.parts};
        const Verdict verdict = verifiers_.verify(job);
        if (!verdict.accepted) {
            // The game stays open: an honest record of it is still welcome (a refused one costs
            // its sender a submission of their rate).
            const bool ours = verdict.code == "verifier_failed" || verdict.code == "bad_job";
            store_.releaseGame(id);
            // Those two codes mean the check itself did not work, so the answer is 503 and the
            // same record may be sent again; other codes are a verdict on the record and give 422.
            if (ours) return replyError(res, 503, verdict.code, verdict.reason);
            return replyError(res, 422, verdict.code, verdict.reason);
        }
        const std::string at = nowUtc();
        // The record kept is the whole submission, so a later version can verify the board again.
        if (!store_.acceptGame(id, player->id, verdict.score, verdict.highest, at, program_, req.body)) {
            store_.releaseGame(id);
            return replyError(res, 503, "database_unavailable",
                              "the game could not be stored; send it again");
        }
        forgetBoards();
        // 0 stands for a rank that could not be read: the game is stored by now, so this is no
        // reason to fail the request.
        const int64_t r0 = store_.rankOf(0, id).value_or(0), r1 = store_.rankOf(1, id).value_or(0);
        reply(res, 201,
              "{\"accepted\":true,\"game\":" + std::to_string(id) +
                  ",\"score\":" + std::to_string(verdict.score) +
                  ",\"highest\":" + std::to_string(verdict.highest) + ",\"at\":" + jsonString(at) +
                  ",\"ranks\":[" + std::to_string(r0) + "," + std::to_string(r1) + "]}");
    });

    s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // The library calls this for error answers from the handlers too; theirs have a body
        // already and must keep it. What is left are its own refusals, such as an unknown path or
        // a body over the limit.
        if (!res.body.empty()) return;
        const int status = res.status;
        const std::string code = status == 404 ? "not_found" : status == 413 ? "too_large" : "error";
        replyError(res, status, code, "HTTP " + std::to_string(status));
    });
}

}  // namespace numora::scores
