// The rank of one entry among many (10 million: the figure the service must hold), on SQLite.
// The database is made once in the build folder (about a minute for 10 million) and kept.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "BenchBoard.h"
#include "scores/SqliteStore.h"

namespace {

std::string databaseWith(int64_t entries) {
    const std::string path = "bench-scores-v4-" + std::to_string(entries) + ".sqlite";
    if (std::filesystem::exists(path)) return path;
    // Scores like the bot's: a few thousand, spread.
    std::normal_distribution<double> spread(6000, 2000);
    const auto score = [&spread](std::mt19937_64& random) {
        return std::max<int64_t>(0, static_cast<int64_t>(spread(random)));
    };
    std::string error;
    if (!numora::bench::makeBoard(path, entries, 10, score, error)) {
        std::filesystem::remove(path);
        std::fprintf(stderr, "bench_scores_rank: %s\n", error.c_str());
        std::exit(1);
    }
    return path;
}

void BM_RankSqlite(benchmark::State& state) {
    const int64_t entries = state.range(0);
    const int board = static_cast<int>(state.range(1));
    std::string error;
    auto store = numora::scores::SqliteStore::open(databaseWith(entries), 1, error);
    if (!store) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::mt19937_64 random(3);
    for (auto _ : state) {
        const int64_t game = 1 + static_cast<int64_t>(random() % static_cast<uint64_t>(entries));
        benchmark::DoNotOptimize(store->rankOf(board, game));
    }
}
BENCHMARK(BM_RankSqlite)
    ->Args({100000, 0})
    ->Args({10000000, 0})
    ->Args({10000000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
