/*
 * Runs the start of a ranked game and the sending of finished ones from the page's frames, with
 * callbacks in place of waits. begin() chains the health check, the player and the game through
 * the stages; decided() ends the chain by its result or by the clock. From then on afterFrame()
 * delivers answers, submits or keeps the part, and gives the outbox its turn. The events gather in
 * run_, while the seed, the part number and the files belong to game_.
 */
#include "scores/client/PageRankedPlay.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"
#include "scores/client/ClientFiles.h"
#include "scores/client/OutboxFolder.h"

namespace numora::scores {

namespace {

constexpr const char* kTag = "scores";
constexpr double kLongestBackoffMs = 5 * 60 * 1000;

}  // namespace

// filesChanged_ is declared before game_, so it takes its copy before the callback is moved on
// into game_.
PageRankedPlay::PageRankedPlay(ScoresTransport& transport, std::string dataDir,
                               std::function<void()> filesChanged)
    : transport_(transport),
      filesChanged_(filesChanged),
      game_(std::move(dataDir), std::move(filesChanged)) {}

void PageRankedPlay::begin() {
    engine::FileUtils::shared().createDirectory(game_.folder());
    // A token kept from an earlier start lets the outbox send whatever the server says to health.
    game_.loadToken();
    stage_ = Stage::Health;
    const unsigned asking = ++asking_;
    transport_.send("GET", "/api/v1/health", "", "", [this, asking](const ScoresAnswer& a) {
        // decide() raises asking_, so a health answer that comes after the wait ran out is dropped
        // here.
        if (asking != asking_ || stage_ != Stage::Health) return;
        servesScores_ = !(a.reached && a.status == 404);
        if (!a.reached || a.status != 200) {
            ENGINE_LOG(kTag, "this page's origin serves no scores (health: %d): the game is not ranked",
                       a.reached ? a.status : 0);
            decide();
            return;
        }
        stage_ = Stage::Starting;
        game_.ensurePlayer(transport_, [this](bool ok) {
            if (!ok) {
                decide();
                return;
            }
            nextTryMs_ = 0;  // the games that wait go now
            game_.chooseGame(transport_, [this] { decide(); });
        });
    });
}

void PageRankedPlay::decide() {
    stage_ = Stage::Decided;
    ++asking_;
}

bool PageRankedPlay::decided(double nowMs) {
    transport_.poll();
    if (stage_ == Stage::Decided) return true;
    // The wait counts from the first call, not from begin(): first asked at 500 ms, it gives up at
    // 3500.
    if (startMs_ < 0) startMs_ = nowMs;
    if (nowMs - startMs_ >= kStartWaitMs) {
        ENGINE_LOG(kTag, "the scores server did not answer in time: the game is not ranked");
        // A health check still unanswered: the server is away rather than absent.
        if (stage_ == Stage::Health) servesScores_ = true;
        // asking_ here guards only the health check; abandon() is what drops a player or game
        // answer still on its way.
        game_.abandon();
        decide();
    }
    return stage_ == Stage::Decided;
}

void PageRankedPlay::onEvent(const InputEvent& event) {
    if (ranked()) run_.events.push_back(event);
}

InputRecording PageRankedPlay::partSoFar(uint64_t frame) const {
    InputRecording rec;
    rec.events = run_.events;
    rec.endFrame = frame;
    return rec;
}

void PageRankedPlay::keepPart(uint64_t frame) { game_.keepPart(partSoFar(frame)); }

void PageRankedPlay::submit(uint64_t frame) {
    // finish() puts the events into the last part and makes over() false, so a game is submitted
    // once; the events can go only after it.
    const std::string body = game_.finish(partSoFar(frame));
    run_.events.clear();
    engine::FileUtils::shared().createDirectory(game_.outboxFolder());
    // Until it is in the outbox, the parts stay: nothing is lost.
    if (!clientfiles::write(game_.outboxFolder() + std::to_string(game_.game()) + ".json", body)) return;
    game_.forget();
    nextTryMs_ = 0;
    backoffMs_ = 1000;
}

void PageRankedPlay::afterFrame(uint64_t frame, double nowMs, bool gameWrote) {
    transport_.poll();
    // The game's end is looked at first: finish() writes the last part itself, so that frame needs
    // no keepPart().
    if (game_.over()) {
        submit(frame);
    } else if (gameWrote) {
        keepPart(frame);
    }
    sendWaiting(nowMs);
}

int PageRankedPlay::waiting() const {
    return static_cast<int>(outbox::waitingGames(game_.outboxFolder()).size());
}

void PageRankedPlay::sendWaiting(double nowMs) {
    // The answer's callback has no clock, so it leaves a flag and the time is set here. A first
    // failure seen at 10000 ms is tried again at 11000; the following waits are 2 s, 4 s and so on
    // to 256 s, then 300 s.
    if (retryLater_) {
        retryLater_ = false;
        nextTryMs_ = nowMs + backoffMs_;
        backoffMs_ = std::min(backoffMs_ * 2, kLongestBackoffMs);
    }
    if (sending_ || game_.token().empty() || nowMs < nextTryMs_) return;
    const auto games = outbox::waitingGames(game_.outboxFolder());
    if (games.empty()) {
        nextTryMs_ = nowMs + backoffMs_;  // looked again now and then; nothing to send
        return;
    }
    const std::string file = games.front().first;
    const int64_t game = games.front().second;
    // Set before the call: if a transport answered inside send(), setting it afterwards would
    // leave it true and stop the sending.
    sending_ = true;
    transport_.send("POST", outbox::submissionPath(game), game_.token(), clientfiles::read(file),
                    [this, file, game](const ScoresAnswer& a) {
                        sending_ = false;
                        const bool done = outbox::settle(game_.outboxFolder(), file, game, a);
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
