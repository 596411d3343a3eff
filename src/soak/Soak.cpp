/*
 * Plays games through headless sessions until enough have ended or a rule breaks. Each pass of the
 * outer loop starts one session with its own seed, in which the bot, the recorder and the game
 * step take turns frame by frame. Checks run on the frame where the tiles come to rest. A session
 * ends with a finished game, a deliberate close or a failure text; after a close, the copied board
 * goes to the next session, which compares it with what the game restored.
 */
#include "soak/Soak.h"

#include <algorithm>
#include <chrono>

#include <unistd.h>

#include "board/GridNode.h"
#include "bot/AutoPlayer.h"
#include "drive/HeadlessSession.h"
#include "drive/RunRecorder.h"
#include "engine/base/Random.h"
#include "engine/storage/FileUtils.h"
#include "model/GridModel.h"
#include "screens/GameLayer.h"
#include "screens/GameoverNode.h"
#include "screens/RunningGameLayer.h"
#include "screens/VictoryNode.h"
#include "soak/BoardInvariants.h"

namespace numora {

namespace {

// A game that runs this long without ending is stuck.
constexpr uint64_t kSessionFrameLimit = 60ull * 60ull * 30ull;

// Equality covers the ids, the numbers and the score, so a tile restored in another cell or with
// another id counts as a difference.
struct BoardCopy {
    GridModel::IdGrid ids;
    std::vector<int32_t> numbers;
    int32_t score = 0;
    bool operator==(const BoardCopy&) const = default;
};

// The process's resident memory in MB, 0 where the system does not say.
double residentMegabytes() {
    // The first two fields of statm are total and resident size in pages, hence the page size:
    // 5120 resident pages of 4096 bytes are 20 MB.
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0.0;
    unsigned long long size = 0, resident = 0;
    const int read = std::fscanf(f, "%llu %llu", &size, &resident);
    std::fclose(f);
    if (read != 2) return 0.0;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

BoardCopy copyBoard(GridModel& model) {
    BoardCopy copy;
    copy.ids = model.getIdGrid();
    for (const auto& row : copy.ids) {
        for (int32_t id : row) copy.numbers.push_back(model.getNumberForCellId(id));
    }
    copy.score = model.getCurrentScore();
    return copy;
}

// One start of the program: plays until the game ends (true in `gameOver`), the restart point,
// or a broken rule (the returned text).
std::string playSession(const SoakOptions& options, uint64_t seed, const BoardCopy* resumed,
                        SoakResult& result, bool& gameOver, BoardCopy& left) {
    gameOver = false;
    // The recorder is built from parts of the session, so it is declared after it and destroyed
    // before it.
    HeadlessSession session(options.width, options.height);
    RunRecorder recorder(session.nativeSide(), session.sound());
    InputRecording& rec = recorder.recording();
    rec.program = options.program;
    rec.seed = seed;
    rec.windowWidth = options.width;
    rec.windowHeight = options.height;
    // Data files are captured and the generator seeded before launch, so the recording starts from
    // the same state as the game does.
    captureDataFiles(rec);
    engine::Random::shared().seed(seed);

    std::string failure;
    // Keeps the reason and writes the recording up to the current frame. It doesn't leave
    // playSession: callers return `failure` themselves.
    auto fail = [&](const std::string& why) {
        failure = why;
        recorder.finish(session.frame());
        engine::FileUtils::shared().writeStringAtomically(rec.write(), options.failureFile);
    };
    if (!session.launch()) return "the game failed to start";
    GridModel& model = *GridModel::getInstance();
    GameLayer* layer = runningGameLayer();
    if (!layer) return "no game layer";
    // Compared before the first step, while nothing has been played on the restored board.
    // `resumed` is null on the first start and after a finished game.
    if (resumed && !(copyBoard(model) == *resumed)) {
        fail("the restored game is not the board saved before the restart");
        return failure;
    }

    AutoPlayer bot(AutoPlayer::soakPace());
    bot.setRetry(false);
    bool wasUpdating = false;
    int scoredMoves = bot.movesMade();
    int32_t scoreBefore = model.getCurrentScore();
    bool moveInTutorial = false;
    const int movesAtStart = result.moves;
    // The counter follows session.frame(), which is read again after the step. The limit comes to
    // 108000 frames.
    for (uint64_t frame = 0; frame < kSessionFrameLimit; frame = session.frame()) {
        bot.afterFrame(frame);
        recorder.afterFrame(frame);
        if (!bot.stuck().empty()) {
            fail("frame " + std::to_string(frame) + ": " + bot.stuck());
            return failure;
        }
        if (bot.movesMade() != scoredMoves) {
            // A new move went in: its merge must add k·n² once the board has settled.
            scoredMoves = bot.movesMade();
            // Read before the step, so points added from here on count towards this move. The
            // tutorial flag is also taken now, as the tutorial may be over by the time the tiles
            // settle.
            scoreBefore = model.getCurrentScore();
            moveInTutorial = layer->getGridNode()->isTutorialOn();
        }
        session.step();
        GridNode& grid = *layer->getGridNode();
        const bool updating = grid.areTilesUpdating();
        // True only on the frame where movement stops, so a resting board isn't checked again on
        // every frame.
        if (wasUpdating && !updating) {
            // A settled board is saved: one that did not reach the disk is the disk's fault (full,
            // or a read-only folder), not a broken rule, and the restart check could only fail.
            if (!model.getSaveFailure().empty()) {
                fail("frame " + std::to_string(session.frame()) +
                     ": the game could not be saved, so the soak stops: " + model.getSaveFailure());
                return failure;
            }
            // The board goes first: the score is judged only when the board itself holds, so the
            // text names the more basic fault.
            std::string broken = checkSettledBoard(model, grid);
            const MovePolicy::Move& move = bot.lastMove();
            if (broken.empty() && !moveInTutorial)
                broken = checkMergeScore(move.groupSize, move.number, scoreBefore, model.getCurrentScore());
            if (!broken.empty()) {
                fail("frame " + std::to_string(session.frame()) + ": " + broken);
                return failure;
            }
        }
        wasUpdating = updating;
        if (AutoPlayer::isShown(layer->getGameoverNode())) {
            gameOver = true;
            ++result.games;
            result.scores.push_back(model.getCurrentScore());
            // A game that went on to 12 counts here too.
            if (model.getHigherCellNumber() >= 11) ++result.reached11;
            break;
        }
        // Close the program on a settled board from time to time; the next start resumes it.
        if (!updating && !grid.isTutorialOn() && bot.movesMade() >= options.restartEvery &&
            !AutoPlayer::isShown(layer->getVictoryNode()) && !grid.isVictoryPending() &&
            model.isAnyMoveAvailable()) {
            // The copy is taken while this session's model is still there. The bot is new in each
            // session, so with restartEvery at 40 a session makes at least 40 moves before it can
            // close here.
            left = copyBoard(model);
            ++result.restarts;
            break;
        }
    }
    result.moves = movesAtStart + bot.movesMade();
    result.frames += session.frame();
    if (!gameOver && result.restarts == 0 && session.frame() >= kSessionFrameLimit) {
        fail("the game did not end within " + std::to_string(kSessionFrameLimit) + " frames");
        return failure;
    }
    return {};
}

}  // namespace

SoakResult runSoak(const SoakOptions& options) {
    SoakResult result;
    const auto start = std::chrono::steady_clock::now();
    uint64_t seed = options.seed;
    BoardCopy left;
    bool resumed = false;
    // At least 1, as it divides below: 5 games would give 0. With 100 games, memory is sampled
    // after every tenth game.
    const int tenth = std::max(1, options.games / 10);
    while (result.games < options.games) {
        bool gameOver = false;
        // Kept apart from `left`, which the running session may still be reading through
        // `resumed`.
        BoardCopy leaving;
        // The seed moves on with every start, resumed or not: from seed 1, a game closed once uses
        // 1 and then 2.
        result.failure = playSession(options, seed++, resumed ? &left : nullptr, result, gameOver, leaving);
        if (!result.failure.empty()) break;
        resumed = !gameOver;
        if (resumed) left = leaving;
        // A restart leaves the game count as it was, so without the gameOver test the same count,
        // even 0, could be sampled again.
        if (gameOver && result.games % tenth == 0) result.residentMb.emplace_back(result.games, residentMegabytes());
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

void printSoakResult(const SoakResult& r, std::FILE* out) {
    std::vector<int> scores = r.scores;
    std::sort(scores.begin(), scores.end());
    // Takes the score at a fraction of the sorted list, rounding the index down. With four scores
    // the median is index 1 (0.5 · 3 = 1.5), the lower of the middle two. No scores give 0.
    auto at = [&](double q) {
        return scores.empty() ? 0
                              : scores[static_cast<std::size_t>(q * static_cast<double>(scores.size() - 1))];
    };
    const double rate = r.seconds > 0 ? r.games / r.seconds : 0.0;
    std::fprintf(out, "soak: %d games in %.1f s (%.1f games/s, %llu frames, %d moves, %d restarts)\n",
                 r.games, r.seconds, rate, static_cast<unsigned long long>(r.frames), r.moves, r.restarts);
    std::fprintf(out, "soak: 11 reached in %d games (%.1f%%)\n", r.reached11,
                 r.games ? 100.0 * r.reached11 / r.games : 0.0);
    std::fprintf(out, "soak: scores min %d, 10%% %d, median %d, 90%% %d, max %d\n", at(0.0), at(0.1), at(0.5),
                 at(0.9), at(1.0));
    if (!r.residentMb.empty()) {
        std::fprintf(out, "soak: resident memory (games: MB)");
        for (const auto& [games, mb] : r.residentMb) std::fprintf(out, " %d: %.1f", games, mb);
        std::fprintf(out, "\n");
    }
}

}  // namespace numora
