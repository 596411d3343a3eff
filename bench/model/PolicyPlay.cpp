// How well the bot's move policy plays, on the board rules alone (no screens, no animation):
// about 10 games a second a core, so a change to the policy can be judged on a thousand games (a
// few copies side by side, each its own seeds) before the soak plays it through real touches.
//
//   policy_play [games] [first seed]
//
// Prints how often each top number was reached and the median number of moves.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bot/MovePolicy.h"
#include "engine/base/Random.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/SettingsStore.h"
#include "model/GridModel.h"

namespace {

using numora::GridModel;
using numora::MovePolicy;

}  // namespace

int main(int argc, char** argv) {
    const int games = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const unsigned long long firstSeed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;

    // Records go to a throw-away folder, never the player's data.
    std::string pattern = (std::filesystem::temp_directory_path() / "numora-policy-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "policy_play: cannot make a temporary folder\n");
        return 1;
    }
    engine::FileUtils::shared().setDurableWrites(false);
    engine::FileUtils::shared().setWritablePath(pattern + "/");
    engine::SettingsStore::shared().reload();

    GridModel& model = *GridModel::getInstance();
    std::vector<int> reached(16, 0), moves;
    double slowestMove = 0.0;  // ms
    const auto start = std::chrono::steady_clock::now();
    for (int g = 0; g < games; ++g) {
        engine::Random::shared().seed(firstSeed + static_cast<unsigned long long>(g));
        model.resetModel();
        model.createNewGame();
        int made = 0;
        while (model.isAnyMoveAvailable() && made < 100000) {
            const auto before = std::chrono::steady_clock::now();
            const MovePolicy::Move move = MovePolicy::choose(model.getBoard(), false);
            slowestMove = std::max(
                slowestMove,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count());
            if (!move.found) break;
            model.cellSelected(engine::Vec2(static_cast<float>(move.targetColumn), static_cast<float>(move.targetRow)),
                               false);
            model.executeJobs();
            ++made;
        }
        moves.push_back(made);
        ++reached[static_cast<std::size_t>(std::clamp(model.getHigherCellNumber(), 0, 15))];
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);

    std::sort(moves.begin(), moves.end());
    std::printf("policy_play: %d games in %.1f s, median %d moves, slowest choice %.1f ms\n", games, seconds,
                moves[moves.size() / 2], slowestMove);
    int atLeast = 0;
    for (int n = 15; n >= 6; --n) {
        atLeast += reached[static_cast<std::size_t>(n)];
        if (atLeast) std::printf("  reached %2d or more: %5.2f%%\n", n, 100.0 * atLeast / games);
    }
    return 0;
}
