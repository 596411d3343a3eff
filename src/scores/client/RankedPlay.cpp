#include "scores/client/RankedPlay.h"

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <filesystem>
#include <random>

#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"
#include "scores/SeedChain.h"
#include "scores/client/ClientFiles.h"
#include "scores/client/HttplibTransport.h"
#include "scores/client/ScoresOutbox.h"

namespace numora::scores {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTag = "scores";

}  // namespace

RankedPlay::RankedPlay(std::string url, std::string dataDir, bool headless)
    : url_(std::move(url)), dataDir_(std::move(dataDir)), headless_(headless) {
    while (!url_.empty() && url_.back() == '/') url_.pop_back();
}

RankedPlay::~RankedPlay() = default;

std::string RankedPlay::partFile(int part) const {
    return folder() + "part-" + std::to_string(part) + ".rec";
}

void RankedPlay::setHeader(const std::string& program, int width, int height,
                           std::vector<std::pair<std::string, std::string>> files) {
    header_.program = program;
    header_.windowWidth = width;
    header_.windowHeight = height;
    header_.files = std::move(files);
}

// The player's token, asked of the server the first time (a name to change later).
bool RankedPlay::loadPlayer() {
    const std::string path = folder() + "player.json";
    Json::Value root;
    if (clientfiles::parseObject(clientfiles::read(path), root) && root["token"].isString()) {
        token_ = root["token"].asString();
        return true;
    }
    HttplibTransport transport(url_, headless_ ? 10 : 1, headless_ ? 10 : 2);
    std::random_device rd;
    const std::string name = "Player " + std::to_string(1000 + rd() % 9000);
    const ScoresAnswer res = transport.call("POST", "/api/v1/players", "", "{\"name\":\"" + name + "\"}");
    if (!res.reached || res.status != 201 || !clientfiles::parseObject(res.body, root) ||
        !root["token"].isString())
        return false;
    token_ = root["token"].asString();
    // The data folder is the player's private one; the token is theirs alone.
    return clientfiles::write(path, res.body);
}

std::optional<uint64_t> RankedPlay::begin(uint64_t localSeed) {
    engine::FileUtils::shared().createDirectory(folder());
    if (!loadPlayer()) {
        ENGINE_LOG(kTag, "no scores server at %s: this game is not ranked", url_.c_str());
        (void)localSeed;
        return std::nullopt;
    }
    outbox_ = std::make_unique<ScoresOutbox>(url_, folder() + "outbox/", token_);
    if (headless_) {
        outbox_->sendAll();
    } else {
        outbox_->startBackground();
    }

    const bool savedGame = engine::FileUtils::shared().isFileExist(dataDir_ + "savedata.json");
    Json::Value state;
    const bool inProgress = clientfiles::parseObject(clientfiles::read(folder() + "ranked.json"), state) &&
                            state["game"].isInt64() && state["seed"].isString() && state["parts"].isInt();
    if (savedGame) {
        if (!inProgress) return std::nullopt;  // a game begun offline stays unranked
        game_ = state["game"].asInt64();
        dealt_ = std::stoull(state["seed"].asString());
        part_ = state["parts"].asInt() + 1;
        seed_ = partSeed(dealt_, part_);
        return seed_;
    }
    // No saved game: whatever was in progress ended without its end being seen; a new one.
    if (inProgress) forgetGame();
    HttplibTransport transport(url_, headless_ ? 10 : 1, headless_ ? 10 : 2);
    const ScoresAnswer res = transport.call("POST", "/api/v1/games", token_, "{}");
    Json::Value root;
    if (!res.reached || res.status != 201 || !clientfiles::parseObject(res.body, root) ||
        !root["game"].isInt64() || !root["seed"].isString()) {
        ENGINE_LOG(kTag, "the scores server dealt no game: this game is not ranked");
        return std::nullopt;
    }
    game_ = root["game"].asInt64();
    dealt_ = std::stoull(root["seed"].asString());
    part_ = 1;
    seed_ = dealt_;
    Json::Value s(Json::objectValue);
    s["game"] = Json::Int64(game_);
    s["seed"] = std::to_string(dealt_);
    s["parts"] = 0;
    clientfiles::write(folder() + "ranked.json", clientfiles::compact(s));
    return seed_;
}

void RankedPlay::onScore(int board, long long score) {
    if (!ranked()) return;
    if (board == 0 && !haveScore_) {
        haveScore_ = true;
        score_ = score;
    } else if (board == 1 && !haveHighest_) {
        haveHighest_ = true;
        highest_ = score;
    }
}

std::string RankedPlay::recordingText(InputRecording rec) const {
    rec.program = header_.program;
    rec.seed = seed_;
    rec.windowWidth = header_.windowWidth;
    rec.windowHeight = header_.windowHeight;
    rec.files = header_.files;
    return rec.write();
}

void RankedPlay::afterFrame(const InputRecording& soFar, uint64_t frame) {
    if (!ranked() || !haveScore_ || !haveHighest_) return;
    finished_ = true;
    InputRecording rec = soFar;
    rec.endFrame = frame;
    clientfiles::write(partFile(part_), recordingText(std::move(rec)));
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
    if (!outbox_->add(game_, clientfiles::compact(body))) return;  // the parts stay; nothing is lost
    forgetGame();
    if (headless_) outbox_->sendAll();
}

void RankedPlay::end(const InputRecording& whole) {
    if (!ranked()) return;
    clientfiles::write(partFile(part_), recordingText(whole));
    Json::Value s(Json::objectValue);
    s["game"] = Json::Int64(game_);
    s["seed"] = std::to_string(dealt_);
    s["parts"] = part_;
    clientfiles::write(folder() + "ranked.json", clientfiles::compact(s));
}

void RankedPlay::forgetGame() {
    std::error_code ec;
    for (int p = 1; fs::exists(partFile(p), ec); ++p) fs::remove(partFile(p), ec);
    fs::remove(folder() + "ranked.json", ec);
}

}  // namespace numora::scores
