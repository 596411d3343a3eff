#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "drive/InputRecording.h"
#include "scores/client/RankedGame.h"
#include "scores/client/ScoresTransport.h"

namespace numora::scores {

// The page's side of the world leaderboard, driven by its frames: nothing here waits on the
// network. The same files as the desktop's (RankedPlay, ScoresOutbox) in "<data folder>scores/",
// so they reach the browser's storage with the other files and survive a reload: the player's
// token, the game in progress and its parts, the outbox.
//
// At the start the page asks its own origin whether it serves the scores API (GET
// /api/v1/health). A plain static server answers 404: the game is then unranked, with one debug
// line. Otherwise the game is ranked once the server dealt a seed (or the saved ranked game's next
// part follows from it), or unranked when no answer came within kStartWaitMs; the page draws
// meanwhile, and holds the player's input until decided() says which. Finished games go to
// the outbox and are sent one at a time, at the start, after each game and again with back-off
// (1 s doubling to 5 min) while they wait.
class PageRankedPlay {
  public:
    static constexpr double kStartWaitMs = 3000;

    // `dataDir` ends with '/'; `filesChanged` runs after files of the data folder were removed
    // (writes reach the storage by themselves).
    PageRankedPlay(ScoresTransport& transport, std::string dataDir, std::function<void()> filesChanged);

    // Asks the server; then decided() once a frame until it is true.
    void begin();
    bool decided(double nowMs);
    // This start's seed when the game is ranked.
    std::optional<uint64_t> seed() const { return game_.seed(); }
    bool ranked() const { return game_.ranked(); }
    // The game cannot be ranked after all (it began before the seed came): unranked from now on.
    void abandon() { game_.abandon(); }
    // The page's origin seems to serve the scores API: its health check answered anything but a
    // plain 404 (a static server's), including no answer at all (the service away, offline).
    // The leaderboard overlay then shows the world board, or says it could not be reached.
    bool servesScores() const { return servesScores_; }

    // The fields of this start's recordings other than the run itself.
    void setHeader(const std::string& program, int width, int height,
                   std::vector<std::pair<std::string, std::string>> files) {
        game_.setHeader(program, width, height, std::move(files));
    }
    // Every input event the game was given, and every score it submits.
    void onEvent(const InputEvent& event);
    void onScore(int board, long long score) { game_.onScore(board, score); }
    // After every frame. `gameWrote`: the game wrote its files in it (its saved game): the part
    // so far is kept with them, so a reload plays on from a part that ends where the saved game
    // does.
    void afterFrame(uint64_t frame, double nowMs, bool gameWrote);
    // The page goes away (hidden, handed to another tab): the part so far is kept.
    void keepPart(uint64_t frame);

    int waiting() const;

  private:
    enum class Stage { Idle, Health, Starting, Decided };
    void decide();
    InputRecording partSoFar(uint64_t frame) const;
    void submit(uint64_t frame);
    void sendWaiting(double nowMs);

    ScoresTransport& transport_;
    std::function<void()> filesChanged_;
    RankedGame game_;
    Stage stage_ = Stage::Idle;
    double startMs_ = -1;
    unsigned asking_ = 0;  // the health answer after the wait counts for nothing
    bool servesScores_ = false;
    InputRecording run_;  // the events of this start's part
    // The outbox's sender.
    bool sending_ = false, retryLater_ = false;
    double nextTryMs_ = 0, backoffMs_ = 1000;
};

}  // namespace numora::scores
