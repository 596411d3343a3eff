#include "scores/client/PageRankedPlay.h"

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>

#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"
#include "scores/SeedChain.h"
#include "scores/client/ClientFiles.h"
#include "scores/client/OutboxFolder.h"

namespace numora::scores {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTag = "scores";
constexpr double kLongestBackoffMs = 5 * 60 * 1000;

// A seed as the server writes it, a decimal string; false for anything else.
bool parseSeed(const Json::Value& v, uint64_t& out) {
    if (!v.isString()) return false;
    const std::string s = v.asString();
    if (s.empty() || s.size() > 20 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    try {
        out = std::stoull(s);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace

PageRankedPlay::PageRankedPlay(ScoresTransport& transport, std::string dataDir,
                               std::function<void()> filesChanged)
    : transport_(transport), dataDir_(std::move(dataDir)), filesChanged_(std::move(filesChanged)) {}

std::string PageRankedPlay::partFile(int part) const {
    return folder() + "part-" + std::to_string(part) + ".rec";
}

void PageRankedPlay::setHeader(const std::string& program, int width, int height,
                               std::vector<std::pair<std::string, std::string>> files) {
    header_.program = program;
    header_.windowWidth = width;
    header_.windowHeight = height;
    header_.files = std::move(files);
}

void PageRankedPlay::begin() {
    engine::FileUtils::shared().createDirectory(folder());
    // A token kept from an earlier start lets the outbox send whatever the server says to health.
    Json::Value player;
    if (clientfiles::parseObject(clientfiles::read(folder() + "player.json"), player) &&
        player["token"].isString())
        token_ = player["token"].asString();
    stage_ = Stage::Health;
    const unsigned asking = ++asking_;
    transport_.send("GET", "/api/v1/health", "", "", [this, asking](const ScoresAnswer& a) {
        if (asking != asking_ || stage_ != Stage::Health) return;
        if (!a.reached || a.status != 200) {
            ENGINE_LOG(kTag, "this page's origin serves no scores (health: %d): the game is not ranked",
                       a.reached ? a.status : 0);
            decide();
            return;
        }
        if (token_.empty()) {
            askForPlayer();
        } else {
            chooseGame();
        }
    });
}

void PageRankedPlay::askForPlayer() {
    stage_ = Stage::Player;
    std::random_device rd;
    const std::string name = "Player " + std::to_string(1000 + rd() % 9000);
    const unsigned asking = asking_;
    transport_.send("POST", "/api/v1/players", "", "{\"name\":\"" + name + "\"}",
                    [this, asking](const ScoresAnswer& a) {
                        if (asking != asking_ || stage_ != Stage::Player) return;
                        Json::Value root;
                        if (!a.reached || a.status != 201 || !clientfiles::parseObject(a.body, root) ||
                            !root["token"].isString()) {
                            ENGINE_LOG(kTag, "the scores server gave no player: the game is not ranked");
                            decide();
                            return;
                        }
                        token_ = root["token"].asString();
                        // The data folder is the player's private one; the token is theirs alone.
                        clientfiles::write(folder() + "player.json", a.body);
                        chooseGame();
                    });
}

void PageRankedPlay::chooseGame() {
    stage_ = Stage::Game;
    nextTryMs_ = 0;  // the games that wait go now
    const bool savedGame = engine::FileUtils::shared().isFileExist(dataDir_ + "savedata.json");
    Json::Value state;
    const bool inProgress = clientfiles::parseObject(clientfiles::read(folder() + "ranked.json"), state) &&
                            state["game"].isInt64() && parseSeed(state["seed"], dealt_) &&
                            state["parts"].isInt() && state["parts"].asInt() >= 0;
    if (savedGame) {
        // A game begun offline stays unranked; a ranked one plays on with its next part's seed.
        if (inProgress) {
            game_ = state["game"].asInt64();
            part_ = state["parts"].asInt() + 1;
            seed_ = partSeed(dealt_, part_);
        }
        decide();
        return;
    }
    // No saved game: whatever was in progress ended without its end being seen; a new one.
    if (inProgress) forgetGame();
    const unsigned asking = asking_;
    transport_.send("POST", "/api/v1/games", token_, "{}", [this, asking](const ScoresAnswer& a) {
        if (asking != asking_ || stage_ != Stage::Game) return;
        Json::Value root;
        uint64_t dealt = 0;
        if (!a.reached || a.status != 201 || !clientfiles::parseObject(a.body, root) ||
            !root["game"].isInt64() || !parseSeed(root["seed"], dealt)) {
            ENGINE_LOG(kTag, "the scores server dealt no game: the game is not ranked");
            decide();
            return;
        }
        game_ = root["game"].asInt64();
        dealt_ = dealt;
        part_ = 1;
        seed_ = dealt_;
        Json::Value s(Json::objectValue);
        s["game"] = Json::Int64(game_);
        s["seed"] = std::to_string(dealt_);
        s["parts"] = 0;
        clientfiles::write(folder() + "ranked.json", clientfiles::compact(s));
        decide();
    });
}

void PageRankedPlay::decide() {
    stage_ = Stage::Decided;
    ++asking_;
}

bool PageRankedPlay::decided(double nowMs) {
    transport_.poll();
    if (stage_ == Stage::Decided) return true;
    if (startMs_ < 0) startMs_ = nowMs;
    if (nowMs - startMs_ >= kStartWaitMs) {
        ENGINE_LOG(kTag, "the scores server did not answer in time: the game is not ranked");
        part_ = 0;
        decide();
    }
    return stage_ == Stage::Decided;
}

void PageRankedPlay::onEvent(const InputEvent& event) {
    if (ranked()) run_.events.push_back(event);
}

void PageRankedPlay::onScore(int board, long long score) {
    if (!ranked()) return;
    if (board == 0 && !haveScore_) {
        haveScore_ = true;
        score_ = score;
    } else if (board == 1 && !haveHighest_) {
        haveHighest_ = true;
        highest_ = score;
    }
}

void PageRankedPlay::writePart(uint64_t frame) {
    InputRecording rec = header_;
    rec.seed = seed_;
    rec.events = run_.events;
    rec.endFrame = frame;
    clientfiles::write(partFile(part_), rec.write());
    // This part ends here if the page goes: the next start plays the next one.
    Json::Value s(Json::objectValue);
    s["game"] = Json::Int64(game_);
    s["seed"] = std::to_string(dealt_);
    s["parts"] = part_;
    clientfiles::write(folder() + "ranked.json", clientfiles::compact(s));
}

void PageRankedPlay::keepPart(uint64_t frame) {
    if (ranked()) writePart(frame);
}

void PageRankedPlay::submit(uint64_t frame) {
    finished_ = true;
    InputRecording rec = header_;
    rec.seed = seed_;
    rec.events = std::move(run_.events);
    rec.endFrame = frame;
    clientfiles::write(partFile(part_), rec.write());
    Json::Value body(Json::objectValue);
    body["score"] = Json::Int64(score_);
    body["highest"] = Json::Int64(highest_);
    Json::Value parts(Json::arrayValue);
    for (int p = 1; p <= part_; ++p) {
        Json::Value part(Json::objectValue);
        part["number"] = p;
        part["recording"] = clientfiles::read(partFile(p));
        parts.append(part);
    }
    body["parts"] = parts;
    engine::FileUtils::shared().createDirectory(outboxFolder());
    // Until it is in the outbox, the parts stay: nothing is lost.
    if (!clientfiles::write(outboxFolder() + std::to_string(game_) + ".json", clientfiles::compact(body)))
        return;
    forgetGame();
    nextTryMs_ = 0;
    backoffMs_ = 1000;
}

void PageRankedPlay::forgetGame() {
    std::error_code ec;
    for (int p = 1; fs::exists(partFile(p), ec); ++p) fs::remove(partFile(p), ec);
    fs::remove(folder() + "ranked.json", ec);
    if (filesChanged_) filesChanged_();
}

void PageRankedPlay::afterFrame(uint64_t frame, double nowMs, bool gameWrote) {
    transport_.poll();
    if (ranked()) {
        if (haveScore_ && haveHighest_) {
            submit(frame);
        } else if (gameWrote) {
            writePart(frame);
        }
    }
    sendWaiting(nowMs);
}

int PageRankedPlay::waiting() const { return static_cast<int>(outbox::waitingGames(outboxFolder()).size()); }

void PageRankedPlay::sendWaiting(double nowMs) {
    if (retryLater_) {
        retryLater_ = false;
        nextTryMs_ = nowMs + backoffMs_;
        backoffMs_ = std::min(backoffMs_ * 2, kLongestBackoffMs);
    }
    if (sending_ || token_.empty() || nowMs < nextTryMs_) return;
    const auto games = outbox::waitingGames(outboxFolder());
    if (games.empty()) {
        nextTryMs_ = nowMs + backoffMs_;  // looked again now and then; nothing to send
        return;
    }
    const std::string file = games.front().first;
    const int64_t game = games.front().second;
    sending_ = true;
    transport_.send("POST", outbox::submissionPath(game), token_, clientfiles::read(file),
                    [this, file, game](const ScoresAnswer& a) {
                        sending_ = false;
                        const bool done = outbox::settle(outboxFolder(), file, game, a);
                        if (filesChanged_) filesChanged_();
                        if (done) {
                            backoffMs_ = 1000;
                            nextTryMs_ = 0;  // the next one at the next frame
                        } else {
                            retryLater_ = true;
                        }
                    });
}

}  // namespace numora::scores
