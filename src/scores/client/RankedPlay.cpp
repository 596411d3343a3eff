/*
 * Plays the ranked game's steps in order over a blocking transport: begin() gets the player, sets
 * up the outbox and chooses the game, and afterFrame() hands the finished game to the outbox.
 */
#include "scores/client/RankedPlay.h"

#include "engine/base/Log.h"
#include "scores/client/ScoresOutbox.h"

namespace numora::scores {

RankedPlay::RankedPlay(std::string url, std::string dataDir, bool headless)
    : url_(std::move(url)),
      headless_(headless),
      transport_(url_, headless ? 10 : 1, headless ? 10 : 2),
      game_(std::move(dataDir), nullptr) {}

RankedPlay::~RankedPlay() = default;

std::optional<uint64_t> RankedPlay::begin(uint64_t localSeed) {
    (void)localSeed;
    // The transport blocks: every step below has its answer when it returns.
    bool player = false;
    // Capturing a local by reference works only because the answer comes before the call returns.
    game_.ensurePlayer(transport_, [&player](bool ok) { player = ok; });
    if (!player) {
        ENGINE_LOG("scores", "no scores server at %s: this game is not ranked", url_.c_str());
        return std::nullopt;
    }
    outbox_ = std::make_unique<ScoresOutbox>(url_, game_.outboxFolder(), game_.token());
    if (headless_) {
        outbox_->sendAll();
    } else {
        outbox_->startBackground();
    }
    game_.chooseGame(transport_, [] {});
    return game_.seed();
}

void RankedPlay::afterFrame(const InputRecording& soFar, uint64_t frame) {
    // over() needs a ranked game, which begin() chooses only after making outbox_, so outbox_ is
    // set below. finish() then makes over() false, and later frames stop here.
    if (!game_.over()) return;
    InputRecording rec = soFar;
    rec.endFrame = frame;
    if (!outbox_->add(game_.game(), game_.finish(rec))) return;  // the parts stay; nothing is lost
    game_.forget();
    if (headless_) outbox_->sendAll();
}

}  // namespace numora::scores
