// Board reads under a steady load, as players' games read the world board: the real
// numora-scores on 127.0.0.1 with a board of 100 000 entries in a temporary SQLite file, read
// over 64 keep-alive connections at a fixed rate (default 1 500 a second per core) by an
// open-loop generator (OpenLoopLoad), each request's latency counted from when it was due.
// Reported: the rate achieved, p50/p99/p99.9/max, errors, the service's CPU time per read, and
// the generator's own lateness and CPU (it shares the machine with the service).
//
//   bench_scores_board_reads [--rate=R[,R...]] [--seconds=S] [--warmup=S] [--connections=N]
//                            [--load-threads=N] [--entries=N] [--service-args="--threads 96"]
//                            [Google Benchmark options]
#include <benchmark/benchmark.h>
#include <sched.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "BenchBoard.h"
#include "OpenLoopLoad.h"
#include "ServiceProcess.h"

namespace {

namespace fs = std::filesystem;
using numora::scoresbench::OpenLoopLoad;
using numora::scoresbench::ServiceProcess;

// Defaults for whatever the command line leaves out. takeOptions() fills in and checks the values;
// an empty rates list is completed in main(), as its default depends on the cores.
struct Settings {
    std::vector<double> rates;  // empty: 1 500 a second per core
    double seconds = 10, warmup = 1;
    int connections = 64, loadThreads = 2;
    // Requests slower than this many milliseconds are listed by traceSlow(); 0 turns the list off.
    double traceSlowerMs = 0;
    int64_t entries = 100000;
    std::vector<std::string> serviceArgs;
};

// Counts the CPUs this process may run on, not those of the machine: held to 4 of 16 cores it
// gives 4, and the default rate is 6 000 a second. If the affinity cannot be read, it falls back
// to 1.
int cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    return 1;
}

// Takes the first three fields of the line and drops the rest. If the file cannot be read the
// buffer stays empty, and the result is just the two separating spaces.
std::string loadAverage() {
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    char buf[64] = {0};
    if (f) {
        if (!std::fgets(buf, sizeof buf, f)) buf[0] = 0;
        std::fclose(f);
    }
    std::string text(buf);
    std::istringstream in(text);
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

// Where the slow requests were: by connection, and by tenth of a second of the run.
void traceSlow(const OpenLoopLoad::Result& r, int connections) {
    std::vector<int> byConnection(static_cast<std::size_t>(connections), 0);
    std::map<int, std::pair<int, double>> byTenth;  // count, slowest
    for (const OpenLoopLoad::Slow& slow : r.slow) {
        ++byConnection[static_cast<std::size_t>(slow.connection)];
        // Rounded down, not cut towards zero, because warm-up requests have negative times: one
        // due at -0.05 s belongs to tenth -1, and a plain cast would put it in tenth 0 with the
        // first counted requests.
        auto& [count, worst] = byTenth[static_cast<int>(std::floor(slow.dueSeconds * 10))];
        ++count;
        worst = std::max(worst, slow.latencySeconds);
    }
    std::printf("  %zu slow requests; by connection:", r.slow.size());
    for (int k = 0; k < connections; ++k)
        if (byConnection[static_cast<std::size_t>(k)])
            std::printf(" %d:%d", k, byConnection[static_cast<std::size_t>(k)]);
    std::printf("\n  by tenth of a second (start s: count, slowest ms):");
    for (const auto& [tenth, cw] : byTenth)
        std::printf(" %.1f:%d,%.1f", tenth / 10.0, cw.first, cw.second * 1e3);
    std::printf("\n");
}

// Puts one load at one rate on the running service and reports it twice, as counters and as a
// printed line. The service is shared by all the rates, so its CPU time is taken as a difference
// around the load, and it must have been started before its port is read here.
void boardReads(benchmark::State& state, const Settings& s, double rate, ServiceProcess& service) {
    OpenLoopLoad::Options o;
    o.port = service.port();
    o.request =
        "GET /api/v1/leaderboards/0?limit=10 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(service.port()) +
        "\r\nConnection: keep-alive\r\n\r\n";
    o.connections = s.connections;
    o.threads = s.loadThreads;
    o.rate = rate;
    o.warmupSeconds = s.warmup;
    o.seconds = s.seconds;
    o.keepSlowerThanNs = static_cast<int64_t>(s.traceSlowerMs * 1e6);
    for (auto _ : state) {
        const double cpuBefore = service.cpuSeconds();
        const OpenLoopLoad::Result r = OpenLoopLoad::run(o);
        const double serviceCpu = service.cpuSeconds() - cpuBefore;
        if (!r.failure.empty()) {
            // SkipWithError() does not leave the loop by itself, so the return is needed; a failed
            // load sets no counters.
            state.SkipWithError(r.failure.c_str());
            return;
        }
        const double ms = 1e-6;
        // answeringSeconds grows when answers come in after the counted window, so a service that
        // falls behind shows a lower rate: 15 000 answers, the last 12 s after counting began,
        // make 1 250 a second, not the 1 500 asked for over 10 s.
        const double achieved = static_cast<double>(r.answered) / r.answeringSeconds;
        state.counters["rate"] = rate;
        state.counters["achieved/s"] = achieved;
        state.counters["per_core/s"] = achieved / cores();
        state.counters["p50_ms"] = static_cast<double>(r.latency.quantile(0.50)) * ms;
        state.counters["p99_ms"] = static_cast<double>(r.latency.quantile(0.99)) * ms;
        state.counters["p99.9_ms"] = static_cast<double>(r.latency.quantile(0.999)) * ms;
        state.counters["max_ms"] = static_cast<double>(r.latency.max()) * ms;
        // Wrong statuses and broken connections are added to requests that had no answer when the
        // load gave up.
        state.counters["errors"] = static_cast<double>(r.errors + r.unanswered);
        // CPU per read over the whole run, warm-up included (the service's time is read around it).
        const double reads = static_cast<double>(std::max<uint64_t>(r.answeredInAll, 1));
        state.counters["service_cpu_us"] = serviceCpu / reads * 1e6;
        state.counters["load_cpu_us"] = r.generatorCpuSeconds / reads * 1e6;
        state.counters["load_lag_p99_ms"] = static_cast<double>(r.generatorLag.quantile(0.99)) * ms;
        std::printf(
            "rate %.0f/s (%d cores, load average %s): %.0f answered a second, latency from the due time "
            "p50 %.2f ms, p99 %.2f ms, p99.9 %.2f ms, max %.2f ms; %llu errors, %llu unanswered of %llu due; "
            "service CPU %.1f us a read; generator CPU %.1f us a read, its own lateness p99 %.3f ms, max "
            "%.3f ms\n",
            rate, cores(), loadAverage().c_str(), achieved, r.latency.quantile(0.5) * ms,
            r.latency.quantile(0.99) * ms, r.latency.quantile(0.999) * ms, r.latency.max() * ms,
            static_cast<unsigned long long>(r.errors), static_cast<unsigned long long>(r.unanswered),
            static_cast<unsigned long long>(r.due), serviceCpu / reads * 1e6,
            r.generatorCpuSeconds / reads * 1e6, r.generatorLag.quantile(0.99) * ms,
            r.generatorLag.max() * ms);
        if (o.keepSlowerThanNs > 0) traceSlow(r, s.connections);
        std::fflush(stdout);
        // The benchmark is registered with manual time, so the time shown is the counted window,
        // without connecting, warm-up or the wait for late answers.
        state.SetIterationTime(r.seconds);
    }
}

// Our own options, taken out of argv before Google Benchmark reads the rest.
bool takeOptions(int& argc, char** argv, Settings& s) {
    // Arguments that are not ours are moved down over the ones taken out, keeping their order.
    // Slot 0, the program name, stays.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Matches only the form name=value and leaves the value in out: --rate=1000,2500 gives
        // "1000,2500", which becomes two rates. A bare --rate does not match, so it is left for
        // Google Benchmark to judge.
        auto value = [&](const char* name, std::string& out) {
            const std::string prefix = std::string(name) + "=";
            if (arg.compare(0, prefix.size(), prefix) != 0) return false;
            out = arg.substr(prefix.size());
            return true;
        };
        std::string v;
        try {
            if (value("--rate", v)) {
                std::stringstream list(v);
                for (std::string r; std::getline(list, r, ',');) s.rates.push_back(std::stod(r));
            } else if (value("--seconds", v)) {
                s.seconds = std::stod(v);
            } else if (value("--warmup", v)) {
                s.warmup = std::stod(v);
            } else if (value("--connections", v)) {
                s.connections = std::stoi(v);
            } else if (value("--load-threads", v)) {
                s.loadThreads = std::stoi(v);
            } else if (value("--trace-slower-ms", v)) {
                s.traceSlowerMs = std::stod(v);
            } else if (value("--entries", v)) {
                s.entries = std::stoll(v);
            } else if (value("--service-args", v)) {
                std::istringstream words(v);
                for (std::string w; words >> w;) s.serviceArgs.push_back(w);
            } else {
                argv[kept++] = argv[i];
            }
        } catch (const std::exception&) {
            // std::stod, std::stoi and std::stoll throw on text that is no number or is out of
            // range; both end here.
            std::fprintf(stderr, "bench_scores_board_reads: cannot use %s\n", arg.c_str());
            return false;
        }
    }
    argc = kept;
    // An argument list ends in a null pointer. kept is at most the old argc, so the slot exists.
    argv[argc] = nullptr;
    // Written as a negation so that NaN, which std::stod can return, is refused along with zero
    // and negative rates.
    for (double r : s.rates)
        if (!(r > 0)) return false;
    return s.seconds > 0 && s.warmup >= 0 && s.connections >= 1 && s.loadThreads >= 1 && s.entries >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    if (!takeOptions(argc, argv, s)) {
        std::fprintf(stderr, "bench_scores_board_reads: bad options\n");
        return 2;
    }
    // Runs after takeOptions(), so what is still unrecognized here belongs to neither side and
    // ends the program with 2.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    if (s.rates.empty()) s.rates.push_back(1500.0 * cores());

    // mkdtemp() writes the chosen name over the X characters in place, so the string must be
    // writable.
    std::string dir = (fs::temp_directory_path() / "numora-board-reads-XXXXXX").string();
    if (!mkdtemp(dir.data())) {
        std::fprintf(stderr, "bench_scores_board_reads: no temporary folder\n");
        return 1;
    }
    const std::string db = dir + "/scores.sqlite";
    std::string error;
    int status = 1;
    ServiceProcess service;
    // Port 0 lets the system pick a free port, which boardReads() then asks the service for. The
    // arguments from --service-args go after these.
    std::vector<std::string> args = {"--listen", "127.0.0.1:0", "--db", db, "--workers", "1"};
    args.insert(args.end(), s.serviceArgs.begin(), s.serviceArgs.end());
    const auto score = [](std::mt19937_64& random) { return static_cast<int64_t>(random() % 12000); };
    // The order matters: the board is filled and its connection closed before the service opens
    // the same file. If the board fails the service is not started, and error tells of the step
    // that failed.
    if (!numora::bench::makeBoard(db, s.entries, 25, score, error) || !service.start(NUMORA_SCORES, args, error)) {
        std::fprintf(stderr, "bench_scores_board_reads: %s\n", error.c_str());
    } else {
        for (double rate : s.rates) {
            // The function runs later, in RunSpecifiedBenchmarks(), so rate is captured by value,
            // while s and service are references to locals of main() that are still alive then.
            // One iteration makes each rate a single load.
            benchmark::RegisterBenchmark(
                ("BM_BoardReadsOpenLoop/rate:" + std::to_string(static_cast<long>(rate))).c_str(),
                [&s, rate, &service](benchmark::State& st) { boardReads(st, s, rate, service); })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        // status was 1 from the start, so only a run that got here and a service that ended with 0
        // make the program succeed.
        status = service.stop() == 0 ? 0 : 1;
        if (status != 0)
            std::fprintf(stderr, "bench_scores_board_reads: numora-scores did not stop cleanly\n");
    }
    std::error_code ec;
    // Done after the service has stopped, as its database is in this folder. With the error code a
    // failed removal does not throw, and status is still returned.
    fs::remove_all(dir, ec);
    return status;
}
