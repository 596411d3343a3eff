// Games verified a second by a pool of 8 worker processes, for bot games of ordinary length
// (each replayed in full by numora-verify, as the service does).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scores/VerifierPool.h"

namespace {

namespace fs = std::filesystem;

struct Game {
    numora::scores::VerifyJob job;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Bot games played by the real program, each from its own seed; the scores come from its log.
std::vector<numora::scores::VerifyJob> playedGames(int count) {
    std::vector<numora::scores::VerifyJob> jobs;
    const fs::path dir = fs::temp_directory_path() / ("numora-bench-verify-" + std::to_string(getpid()));
    for (int i = 0; i < count; ++i) {
        const fs::path data = dir / std::to_string(i);
        const std::string rec = (dir / (std::to_string(i) + ".rec")).string();
        const std::string log = (dir / (std::to_string(i) + ".jsonl")).string();
        fs::create_directories(data);
        const std::string cmd = std::string(NUMORA_PROGRAM) +
                                " --headless --autoplay --frames 30000 --seed " + std::to_string(900 + i) +
                                " --data-dir " + data.string() + "/ --record " + rec + " --bridge-log " +
                                log + " >/dev/null 2>&1";
        // A run that fails is left out, so the result can hold fewer than `count` games.
        if (std::system(cmd.c_str()) != 0) continue;
        numora::scores::VerifyJob job;
        job.seed = 900 + i;
        // -1 means not seen yet: below, the first logged score for each leaderboard is kept and
        // later ones are passed over.
        job.score = job.highest = -1;
        std::ifstream in(log);
        std::string line;
        while (std::getline(in, line)) {
            if (line.find("submitScoreReceiver") == std::string::npos) continue;
            const auto at = line.find("\"score\":");
            // The 8 skips the characters of "score": with its quotes and colon, so "score":5120
            // gives 5120.
            const int64_t v = std::stoll(line.substr(at + 8));
            if (line.find("\"leaderboard\":0") != std::string::npos && job.score < 0) job.score = v;
            if (line.find("\"leaderboard\":1") != std::string::npos && job.highest < 0) job.highest = v;
        }
        // The recording is copied into the job, which is why the folder can be removed before any
        // job is verified.
        job.parts.push_back({1, readFile(rec)});
        jobs.push_back(std::move(job));
    }
    // With an error code, a failed clean-up does not throw and lose the games already played.
    std::error_code ec;
    fs::remove_all(dir, ec);
    return jobs;
}

void BM_VerifyGames(benchmark::State& state) {
    // Both statics are set up by the first thread to arrive while the others wait, so playing the
    // games and starting the workers stay outside the timed loop and happen once, however often
    // the library calls this function.
    static const std::vector<numora::scores::VerifyJob> games = playedGames(16);
    static numora::scores::VerifierPool* pool = [] {
        numora::scores::VerifierPool::Options o;
        o.program = NUMORA_VERIFY;
        o.workers = 8;
        auto* p = new numora::scores::VerifierPool(o);
        std::string error;
        p->start(error);
        return p;
    }();
    // Each thread starts at its own index and steps by the thread count, so they share out the
    // games: with 8 threads and 16 games, thread 3 takes 3, 11, 3, 11 and so on.
    std::size_t next = static_cast<std::size_t>(state.thread_index());
    int64_t accepted = 0;
    for (auto _ : state) {
        const numora::scores::Verdict v = pool->verify(games[next % games.size()]);
        accepted += v.accepted ? 1 : 0;
        next += static_cast<std::size_t>(state.threads());
    }
    // Both numbers belong to this thread alone. A single refusal turns the result into an error,
    // so a rate is reported only for games that were accepted.
    if (accepted != static_cast<int64_t>(state.iterations())) state.SkipWithError("a game was refused");
    // The library adds up the threads' counters before dividing by the time, which makes this the
    // rate of the whole pool.
    state.counters["games/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Wall-clock time is used because the replaying happens in the worker processes, and the calling
// threads' own processor time would miss it.
BENCHMARK(BM_VerifyGames)->Threads(8)->UseRealTime()->MinTime(5);

}  // namespace

BENCHMARK_MAIN();
