#pragma once

// Starts the real numora-scores on 127.0.0.1 with a free port, and plays real games for it with
// the real numora program, as a player's computer would.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include "TestScratch.h"
#include "scores/SeedChain.h"

namespace scorestest {

namespace fs = std::filesystem;

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline Json::Value parseJson(const std::string& text) {
    Json::Value v;
    Json::Reader().parse(text, v, false);
    return v;
}

// numora-scores as a child process; stopped with SIGTERM (and checked to stop cleanly).
class ScoresServer {
  public:
    // `db`: a file path, or a postgresql:// URL.
    explicit ScoresServer(std::string db, std::vector<std::string> extra = {}) : db_(std::move(db)) {
        start(extra);
    }
    ~ScoresServer() { stop(); }

    void start(const std::vector<std::string>& extra = {}) {
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            // Started again, it takes the port it had.
            const std::string listen = "127.0.0.1:" + std::to_string(port_);
            std::vector<std::string> args = {NUMORA_SCORES, "--listen",  listen, "--db",
                                             db_,           "--workers", "4"};
            args.insert(args.end(), extra.begin(), extra.end());
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(NUMORA_SCORES, argv.data());
            _exit(127);
        }
        close(out[1]);
        // The one ready line names the port.
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        const std::size_t colon = line.rfind(':'), space = line.find(' ', colon);
        if (line.find("ready on http://127.0.0.1:") == std::string::npos || colon == std::string::npos) {
            ADD_FAILURE() << "numora-scores did not start: " << line;
            return;
        }
        port_ = std::stoi(line.substr(colon + 1, space - colon - 1));
    }
    // SIGTERM; the exit status (0 when it stopped cleanly).
    int stop() {
        if (pid_ <= 0) return -1;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // SIGKILL, as a crash.
    void crash() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    int port() const { return port_; }
    std::unique_ptr<httplib::Client> client() const {
        auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
        c->set_read_timeout(60, 0);
        return c;
    }

  private:
    std::string db_;
    pid_t pid_ = -1;
    int port_ = 0;
};

inline int runProgram(const std::string& args) {
    const int status = std::system((std::string(NUMORA_PROGRAM) + " " + args + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A ranked game as the player's program plays it: parts recorded by the real numora with the bot
// playing, the data folder kept from one start to the next.
struct PlayedGame {
    std::vector<std::string> parts;    // recording texts
    int64_t score = -1, highest = -1;  // what the program itself submitted first
    int endedInPart = 0;               // the start (1, 2, ...) in which the game ended; 0: never
};

// `frames`: the length of each start of the program; the last one plays on until the game ends.
inline PlayedGame playRankedGame(uint64_t dealtSeed, const std::vector<int>& frames) {
    Scratch scratch;
    PlayedGame game;
    const std::string data = scratch.path() + "/data/";
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::string rec = scratch.path() + "/part" + std::to_string(i + 1) + ".rec";
        const std::string log = scratch.path() + "/part" + std::to_string(i + 1) + ".jsonl";
        const uint64_t seed = numora::scores::partSeed(dealtSeed, static_cast<int>(i) + 1);
        EXPECT_EQ(runProgram("--headless --autoplay --seed " + std::to_string(seed) + " --frames " +
                             std::to_string(frames[i]) + " --data-dir " + data + " --record " + rec +
                             " --bridge-log " + log),
                  0);
        game.parts.push_back(readFile(rec));
        std::ifstream in(log);
        std::string line;
        while (std::getline(in, line)) {
            Json::Value m = parseJson(line);
            if (m["calling_method_name"] != "submitScoreReceiver") continue;
            const Json::Value& p = m["calling_method_params"];
            if (p["leaderboard"] == 0 && game.score < 0) {
                game.score = p["score"].asInt64();
                game.endedInPart = static_cast<int>(i) + 1;
            }
            if (p["leaderboard"] == 1 && game.highest < 0) game.highest = p["score"].asInt64();
        }
    }
    return game;
}

inline std::string submissionBody(const std::vector<std::string>& parts, int64_t score, int64_t highest,
                                  std::vector<int> numbers = {}) {
    Json::Value root(Json::objectValue);
    root["score"] = Json::Int64(score);
    root["highest"] = Json::Int64(highest);
    Json::Value list(Json::arrayValue);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        Json::Value p(Json::objectValue);
        p["number"] = numbers.empty() ? static_cast<int>(i) + 1 : numbers[i];
        p["recording"] = parts[i];
        list.append(p);
    }
    root["parts"] = list;
    return Json::FastWriter().write(root);
}

// A player of the service: a name, a token, games started and submitted.
struct Player {
    std::string token;
    int64_t id = 0;

    static Player create(httplib::Client& c, const std::string& name) {
        Player p;
        auto res = c.Post("/api/v1/players", "{\"name\":" + Json::valueToQuotedString(name.c_str()) + "}",
                          "application/json");
        EXPECT_TRUE(res && res->status == 201) << (res ? res->body : "no answer");
        if (!res) return p;
        Json::Value v = parseJson(res->body);
        p.token = v["token"].asString();
        p.id = v["player"].asInt64();
        return p;
    }
    httplib::Headers auth() const { return {{"Authorization", "Bearer " + token}}; }
    // The game's number and its dealt seed.
    std::pair<int64_t, uint64_t> startGame(httplib::Client& c) const {
        auto res = c.Post("/api/v1/games", auth(), "{}", "application/json");
        EXPECT_TRUE(res && res->status == 201) << (res ? res->body : "no answer");
        if (!res || res->status != 201) return {0, 0};
        Json::Value v = parseJson(res->body);
        return {v["game"].asInt64(), std::stoull(v["seed"].asString())};
    }
    httplib::Result submit(httplib::Client& c, int64_t game, const std::string& body) const {
        return c.Post(("/api/v1/games/" + std::to_string(game) + "/submission").c_str(), auth(), body,
                      "application/json");
    }
};

// A ranked game meant to span every start in `frames`. The server deals the seed, so a game's
// length is chance: one that ended before its last start is played again as a new ranked game.
struct RankedGame {
    int64_t game = 0;
    uint64_t seed = 0;
    PlayedGame played;
};

inline RankedGame playRankedGameAcross(const Player& p, httplib::Client& c, const std::vector<int>& frames) {
    RankedGame r;
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::tie(r.game, r.seed) = p.startGame(c);
        r.played = playRankedGame(r.seed, frames);
        if (r.played.endedInPart == static_cast<int>(frames.size())) return r;
        // Said, so that a log shows how often it happens and with which seeds.
        std::fprintf(
            stderr, "the dealt game %llu (seed %llu) %s: a new one is dealt\n",
            static_cast<unsigned long long>(r.game), static_cast<unsigned long long>(r.seed),
            r.played.endedInPart == 0 ? "did not end within its frames" : "ended before its last start");
    }
    ADD_FAILURE() << "no dealt game lasted into its start " << frames.size();
    return r;
}

}  // namespace scorestest
