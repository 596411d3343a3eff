#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "drive/InputRecording.h"
#include "scores/client/ScoresTransport.h"

namespace numora::scores {

// One start's ranked game, as the desktop (RankedPlay) and the page (PageRankedPlay) keep it in
// "<data folder>scores/": the player's token ("player.json"), the game in progress ("ranked.json":
// its number, the dealt seed, the parts played), one recording a start of the program
// ("part-N.rec"), and the submission built from them at the game's end. Which seed this start
// plays: a saved ranked game plays on with its next part's seed (derived from the dealt one, so a
// restart cannot reroll the refills); no saved game asks the server for a new game; a saved game
// begun offline stays unranked. The requests go through the transport given: a blocking one has
// answered when the call returns, the page's at a later frame.
class RankedGame {
  public:
    // `dataDir` ends with '/'; `filesChanged` (may be empty) runs after files of the folder were
    // removed (the page copies its folder to the browser's storage then).
    RankedGame(std::string dataDir, std::function<void()> filesChanged);

    std::string folder() const { return dataDir_ + "scores/"; }
    std::string outboxFolder() const { return folder() + "outbox/"; }

    // The player's token kept by an earlier start; false when there is none.
    bool loadToken();
    const std::string& token() const { return token_; }
    // The kept token, or a new player asked of the server (a name to change later). `done(ok)`.
    void ensurePlayer(ScoresTransport& transport, std::function<void(bool ok)> done);
    // Decides this start's game (see above); `done` runs once it is decided, ranked or not.
    void chooseGame(ScoresTransport& transport, std::function<void()> done);
    // No answer came in time: the game is unranked, and answers still to come count for nothing.
    void abandon();

    std::optional<uint64_t> seed() const { return part_ > 0 ? std::optional<uint64_t>(seed_) : std::nullopt; }
    bool ranked() const { return part_ > 0 && !finished_; }
    int64_t game() const { return game_; }

    // The fields of this start's recordings other than the run itself.
    void setHeader(const std::string& program, int width, int height,
                   std::vector<std::pair<std::string, std::string>> files);
    // Every score the game submits ("submitScoreReceiver"): the first of each board counts.
    void onScore(int board, long long score);
    // Both scores of the game's end have come.
    bool over() const { return ranked() && haveScore_ && haveHighest_; }

    // The part played so far (`rec`'s events and end frame), kept for the next start.
    void keepPart(const InputRecording& rec);
    // The game's end: its last part kept and the submission's body, with every part; the game is
    // finished from then on. Its files stay until forget(), once the body is safe in the outbox.
    std::string finish(const InputRecording& rec);
    // Removes the game in progress and its parts.
    void forget();

  private:
    std::string partFile(int part) const;
    void writeState(int partsPlayed);
    void writePart(const InputRecording& rec);

    std::string dataDir_;
    std::function<void()> filesChanged_;
    unsigned asking_ = 0;  // answers to an abandoned start count for nothing
    std::string token_;
    int64_t game_ = 0;
    uint64_t dealt_ = 0, seed_ = 0;
    int part_ = 0;  // this start's part; 0: unranked
    bool haveScore_ = false, haveHighest_ = false, finished_ = false;
    long long score_ = 0, highest_ = 0;
    InputRecording header_;
};

}  // namespace numora::scores
