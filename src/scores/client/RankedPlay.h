#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "drive/InputRecording.h"
#include "scores/client/HttplibTransport.h"
#include "scores/client/RankedGame.h"

namespace numora::scores {

class ScoresOutbox;

// The game's side of the world leaderboard, for one start of the program. With a scores server
// configured, a game begun at this start is a ranked game: its seed comes from the server, and
// its record is kept in "<data folder>scores/" as it is played (one recording a start of the
// program: a restart resumes the saved game and records the next part, with the seed that follows
// from the dealt one). At the game's end the parts go to the outbox, which sends them: in the
// background in a window, at once (waiting for the answer) headless. Offline, the game is
// unranked and nothing is sent. Only the game begun at this start can be ranked: a later game of
// the same run would not replay from the program's start.
class RankedPlay {
  public:
    // `url`: "http://host:port"; `dataDir`: the data folder, ending with '/'.
    RankedPlay(std::string url, std::string dataDir, bool headless);
    ~RankedPlay();
    RankedPlay(const RankedPlay&) = delete;
    RankedPlay& operator=(const RankedPlay&) = delete;

    // Before the launch: sends the games that wait, then decides this start's seed. A saved
    // ranked game plays on with its next part's seed; no saved game asks the server for a new
    // ranked game. Nothing (unranked) when the server cannot be reached in time or the saved
    // game is not a ranked one.
    std::optional<uint64_t> begin(uint64_t localSeed);
    bool ranked() const { return game_.ranked(); }

    // Every score the game submits ("submitScoreReceiver").
    void onScore(int board, long long score) { game_.onScore(board, score); }
    // After each frame: at the game's end, its record goes to the outbox.
    void afterFrame(const InputRecording& soFar, uint64_t frame);
    // When the program closes: the part played at this start is kept for the next.
    void end(const InputRecording& whole) { game_.keepPart(whole); }

    // The fields of this start's recordings other than the run itself.
    void setHeader(const std::string& program, int width, int height,
                   std::vector<std::pair<std::string, std::string>> files) {
        game_.setHeader(program, width, height, std::move(files));
    }

  private:
    std::string url_;
    bool headless_;
    // The start's requests (a player, a game): waited for, briefly in a window.
    HttplibTransport transport_;
    RankedGame game_;
    std::unique_ptr<ScoresOutbox> outbox_;
};

}  // namespace numora::scores
