/*
 * Keeps one start's ranked game in memory and on disk, from the player's token to the submission's
 * body. ensurePlayer() has to succeed before chooseGame(), which sends the token and sets the part
 * number that ranked() and seed() depend on. keepPart() then saves the part so that a later start
 * can go on from it, and finish() gathers the parts of all starts from their files. The caller
 * stores that body and then calls forget(). Callbacks compare asking_ with the value they were
 * sent with, so abandon() silences them.
 */
#include "scores/client/RankedGame.h"

#include <json/value.h>

#include <exception>
#include <filesystem>
#include <memory>
#include <random>

#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"
#include "scores/SeedChain.h"
#include "scores/client/ClientFiles.h"

namespace numora::scores {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTag = "scores";

// A seed as the server writes it, a decimal string; false for anything else (a kept file may be
// damaged: it must not stop the program).
bool parseSeed(const Json::Value& v, uint64_t& out) {
    if (!v.isString()) return false;
    const std::string s = v.asString();
    // The digits are checked first because stoull would take "-1" and wrap it round. Twenty digits
    // is the length of the largest 64-bit value, 18446744073709551615; a larger number of that
    // length, such as 99999999999999999999, makes stoull throw and is refused below.
    if (s.empty() || s.size() > 20 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    try {
        out = std::stoull(s);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace

RankedGame::RankedGame(std::string dataDir, std::function<void()> filesChanged)
    : dataDir_(std::move(dataDir)), filesChanged_(std::move(filesChanged)) {}

std::string RankedGame::partFile(int part) const {
    return folder() + "part-" + std::to_string(part) + ".rec";
}

// token_ changes only when the file parses and holds a string, so a damaged file counts as no
// player.
bool RankedGame::loadToken() {
    Json::Value root;
    if (!clientfiles::parseObject(clientfiles::read(folder() + "player.json"), root) ||
        !root["token"].isString())
        return false;
    token_ = root["token"].asString();
    return true;
}

void RankedGame::ensurePlayer(ScoresTransport& transport, std::function<void(bool)> done) {
    engine::FileUtils::shared().createDirectory(folder());
    // With a kept token no request is made, so done(true) does not show that the server can be
    // reached.
    if (loadToken()) {
        done(true);
        return;
    }
    std::random_device rd;
    // rd() % 9000 gives 0 to 8999, so the number has four digits, 1000 to 9999.
    const std::string name = "Player " + std::to_string(1000 + rd() % 9000);
    const unsigned asking = asking_;
    transport.send("POST", "/api/v1/players", "", "{\"name\":\"" + name + "\"}",
                   [this, asking, done = std::move(done)](const ScoresAnswer& a) {
                       // After abandon() neither the token is taken nor `done` called: the caller
                       // has already decided without it.
                       if (asking != asking_) return;
                       Json::Value root;
                       if (!a.reached || a.status != 201 || !clientfiles::parseObject(a.body, root) ||
                           !root["token"].isString()) {
                           ENGINE_LOG(kTag, "the scores server gave no player: the game is not ranked");
                           done(false);
                           return;
                       }
                       token_ = root["token"].asString();
                       // The data folder is the player's private one; the token is theirs alone.
                       clientfiles::write(folder() + "player.json", a.body);
                       done(true);
                   });
}

void RankedGame::chooseGame(ScoresTransport& transport, std::function<void()> done) {
    const bool savedGame = engine::FileUtils::shared().isFileExist(dataDir_ + "savedata.json");
    Json::Value state;
    uint64_t dealt = 0;
    // Each field is checked before use; one missing or of the wrong type makes the whole file
    // count as no game in progress.
    const bool inProgress = clientfiles::parseObject(clientfiles::read(folder() + "ranked.json"), state) &&
                            state["game"].isInt64() && parseSeed(state["seed"], dealt) &&
                            state["parts"].isInt() && state["parts"].asInt() >= 0;
    if (savedGame) {
        // A game begun offline stays unranked; a ranked one plays on with its next part's seed.
        if (inProgress) {
            game_ = state["game"].asInt64();
            dealt_ = dealt;
            // "parts" counts the parts already kept: with 2 of them this start records part 3, and
            // with 0 it records part 1. part_ stays 0 when the saved game is not a ranked one,
            // which leaves it unranked.
            part_ = state["parts"].asInt() + 1;
            seed_ = partSeed(dealt_, part_);
        }
        done();
        return;
    }
    // No saved game: whatever was in progress ended without its end being seen; a new one.
    if (inProgress) forget();
    const unsigned asking = asking_;
    transport.send("POST", "/api/v1/games", token_, "{}",
                   [this, asking, done = std::move(done)](const ScoresAnswer& a) {
                       // A late deal must not set part_, or a game already played with another
                       // seed would become ranked.
                       if (asking != asking_) return;
                       Json::Value root;
                       uint64_t seed = 0;
                       if (!a.reached || a.status != 201 || !clientfiles::parseObject(a.body, root) ||
                           !root["game"].isInt64() || !parseSeed(root["seed"], seed)) {
                           ENGINE_LOG(kTag, "the scores server dealt no game: the game is not ranked");
                           done();
                           return;
                       }
                       game_ = root["game"].asInt64();
                       dealt_ = seed;
                       part_ = 1;
                       seed_ = dealt_;
                       // No part is kept yet, so a start that ends before keepPart() leads to part
                       // 1 again at the next one.
                       writeState(0);
                       done();
                   });
}

void RankedGame::abandon() {
    ++asking_;
    part_ = 0;
}

void RankedGame::setHeader(const std::string& program, int width, int height,
                           std::vector<std::pair<std::string, std::string>> files) {
    header_.program = program;
    header_.windowWidth = width;
    header_.windowHeight = height;
    header_.files = std::move(files);
}

// Board 0 gives the score and board 1 the highest; other boards are ignored. Flags mark what has
// come, as 0 can be a real score. If board 0 sends 500 and then 700, 500 stays.
void RankedGame::onScore(int board, long long score) {
    if (!ranked()) return;
    if (board == 0 && !haveScore_) {
        haveScore_ = true;
        score_ = score;
    } else if (board == 1 && !haveHighest_) {
        haveHighest_ = true;
        highest_ = score;
    }
}

void RankedGame::writeState(int partsPlayed) {
    Json::Value s(Json::objectValue);
    s["game"] = Json::Int64(game_);
    // The dealt seed is kept, not this part's, because chooseGame() derives the later ones from
    // it. It is a string because parseSeed() accepts nothing else.
    s["seed"] = std::to_string(dealt_);
    s["parts"] = partsPlayed;
    clientfiles::write(folder() + "ranked.json", clientfiles::compact(s));
}

// Takes the events and end frame from `rec` and the rest from the header and this part's seed.
// part_ stays the same through a start, so repeated calls go to the same file.
void RankedGame::writePart(const InputRecording& rec) {
    InputRecording part = rec;
    part.program = header_.program;
    part.seed = seed_;
    part.windowWidth = header_.windowWidth;
    part.windowHeight = header_.windowHeight;
    part.files = header_.files;
    clientfiles::write(partFile(part_), part.write());
}

void RankedGame::keepPart(const InputRecording& rec) {
    if (!ranked()) return;
    // The recording goes first, so that the state does not count a part before its file has been
    // written.
    writePart(rec);
    // This part ends here: the next start plays the next one.
    writeState(part_);
}

std::string RankedGame::finish(const InputRecording& rec) {
    writePart(rec);
    // ranked() is false from here, so a keepPart() at the program's close cannot write the state
    // again after forget() removed it.
    finished_ = true;
    Json::Value body(Json::objectValue);
    body["score"] = Json::Int64(score_);
    body["highest"] = Json::Int64(highest_);
    Json::Value parts(Json::arrayValue);
    // Earlier starts' parts exist only on disk, so every part is read back, numbered from 1 in
    // playing order.
    for (int p = 1; p <= part_; ++p) {
        Json::Value part(Json::objectValue);
        part["number"] = p;
        part["recording"] = clientfiles::read(partFile(p));
        parts.append(part);
    }
    body["parts"] = parts;
    return clientfiles::compact(body);
}

void RankedGame::forget() {
    std::error_code ec;
    // Parts are numbered without gaps, so the first missing one ends the loop. With the error code
    // exists() returns false on failure instead of throwing, and a part that cannot be removed is
    // passed over. The player's file stays.
    for (int p = 1; fs::exists(partFile(p), ec); ++p) fs::remove(partFile(p), ec);
    fs::remove(folder() + "ranked.json", ec);
    if (filesChanged_) filesChanged_();
}

}  // namespace numora::scores
