// numora-scores: the world leaderboard service. It accepts a game only after replaying it with
// the game's own code (numora-verify workers), and keeps the boards in SQLite or PostgreSQL.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "scores/ScoreStore.h"
#include "scores/ScoresService.h"
#include "scores/VerifierPool.h"

namespace {

// Goes to stdout for --help and to stderr after a bad option. The defaults and the shares of the
// rate are repeated by hand from main() (8388608 is its 8 << 20), so a change there needs one
// here.
const char* kUsage =
    "usage: numora-scores --listen HOST:PORT --db PATH|postgresql://... [options]\n"
    "  --listen HOST:PORT      address to serve on (port 0: a free one, printed when ready)\n"
    "  --db PATH               SQLite file (created when missing), or a postgresql:// connection string\n"
    "  --workers N             verifier processes (default: the machine's cores)\n"
    "  --verifier PATH         the numora-verify program (default: beside this one)\n"
    "  --verify-seconds S      longest replay of one game, 1 to 600 (default 30)\n"
    "  --rate-per-minute N     starts and submissions per address a minute (default 60; per player:\n"
    "                          half; new players per address: a sixth)\n"
    "  --max-body-bytes N      largest request body (default 8388608)\n"
    "  --threads N             connections served at once (default 96)\n"
    "  --client-seconds S      a client that sends or reads nothing for this long is dropped (default 10)\n";

// Takes decimal digits only: no sign, no space, not empty. Nine digits at most keep the value
// within 999999999, which fits even a 32-bit long, so stol cannot throw. On a refusal `out` keeps
// its old value.
bool number(const std::string& text, long& out) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    out = std::stol(text);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string listen, db, verifier;
    // hardware_concurrency() may return 0 when the count is not known, hence the floor of one
    // worker.
    long workers = std::max(1u, std::thread::hardware_concurrency());
    long verifySeconds = 30, ratePerMinute = 60, maxBody = 8l << 20, threads = 96, clientSeconds = 10;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        const std::string value = hasValue ? argv[i + 1] : "";
        // An option with nothing after it starts out refused, and the number checks below can only
        // narrow that. --help returns before ok is tested, so it needs no value.
        bool ok = hasValue;
        if (arg == "--listen")
            listen = value;
        else if (arg == "--db")
            db = value;
        else if (arg == "--verifier")
            verifier = value;
        else if (arg == "--workers")
            ok = ok && number(value, workers) && workers >= 1;
        else if (arg == "--verify-seconds")
            ok = ok && number(value, verifySeconds) && verifySeconds >= 1 && verifySeconds <= 600;
        else if (arg == "--rate-per-minute")
            ok = ok && number(value, ratePerMinute) && ratePerMinute >= 1;
        else if (arg == "--max-body-bytes")
            ok = ok && number(value, maxBody) && maxBody >= 1024;
        else if (arg == "--threads")
            ok = ok && number(value, threads) && threads >= 2;
        else if (arg == "--client-seconds")
            ok = ok && number(value, clientSeconds) && clientSeconds >= 1 && clientSeconds <= 300;
        else if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "numora-scores: cannot use %s\n%s", arg.c_str(), kUsage);
            return 2;
        }
        ++i;
    }
    // The last colon parts host from port, so that an IPv6 host keeps its own: "[::1]:8080" gives
    // "[::1]" and 8080. An empty host is refused here, an empty port by number().
    const std::size_t colon = listen.rfind(':');
    long port = -1;
    if (colon == std::string::npos || colon == 0 || !number(listen.substr(colon + 1), port) || port > 65535 ||
        db.empty()) {
        std::fprintf(stderr, "numora-scores: --listen HOST:PORT and --db are needed\n%s", kUsage);
        return 2;
    }
    std::string host = listen.substr(0, colon);
    // The brackets belong to the written form, not to the host to bind: "[::1]" becomes "::1".
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (verifier.empty()) {
        // The link names the running binary, so /opt/numora/numora-scores leads to
        // /opt/numora/numora-verify whatever the working directory is. If it cannot be read, the
        // bare relative name is left.
        std::error_code ec;
        verifier =
            (std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "numora-verify").string();
    }

    // SIGTERM and SIGINT are taken by one thread that stops the server; every other thread
    // (started after this) has them blocked. A worker that died must not kill us by its pipe.
    signal(SIGPIPE, SIG_IGN);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // sigwait() in the stopper needs the signals blocked; otherwise their default action would end
    // the process without an orderly stop.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::string error;
    // One connection for each serving thread. The store is declared before the pool and the
    // service, so it is destroyed after the service that refers to it.
    auto store = numora::scores::ScoreStore::open(db, static_cast<int>(threads), error);
    if (!store) {
        std::fprintf(stderr, "numora-scores: %s\n", error.c_str());
        return 1;
    }
    numora::scores::VerifierPool::Options poolOptions;
    poolOptions.program = verifier;
    poolOptions.workers = static_cast<int>(workers);
    poolOptions.timeLimit = std::chrono::seconds(verifySeconds);
    numora::scores::VerifierPool pool(poolOptions);
    if (!pool.start(error)) {
        std::fprintf(stderr, "numora-scores: %s\n", error.c_str());
        return 1;
    }
    numora::scores::ScoresService::Limits limits;
    limits.perAddressPerMinute = static_cast<double>(ratePerMinute);
    limits.perPlayerPerMinute = static_cast<double>(ratePerMinute) / 2;
    // At 60 a minute this is 10; at 3 it would be 0.5, and the floor makes it 1.
    limits.playersPerAddressPerMinute = std::max(1.0, static_cast<double>(ratePerMinute) / 6);
    limits.maxBodyBytes = static_cast<std::size_t>(maxBody);
    limits.threads = static_cast<int>(threads);
    limits.readTimeoutSeconds = limits.writeTimeoutSeconds = static_cast<int>(clientSeconds);
    numora::scores::ScoresService service(*store, pool, limits, NUMORA_VERSION);
    if (!service.bind(host, static_cast<int>(port))) {
        std::fprintf(stderr, "numora-scores: cannot listen on %s\n", listen.c_str());
        return 1;
    }
    // A stop asked for before the server's loop has started would be lost (the library only stops
    // a running loop), so the stopper asks again until the loop has ended.
    std::atomic<bool> finished{false};
    std::thread stopper([&] {
        int sig = 0;
        // Returns also for the SIGTERM main() sends at the end; finished is already true then, and
        // the loop is skipped.
        sigwait(&stopSignals, &sig);
        while (!finished) {
            service.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const std::string shownHost = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    std::printf("numora-scores: ready on http://%s:%d (numora %s)\n", shownHost.c_str(), service.port(),
                NUMORA_VERSION);
    // To a pipe or a file stdout is fully buffered: without the flush, whoever waits for the ready
    // line would not see it while the server runs.
    std::fflush(stdout);
    const bool served = service.run();
    // run() also returns when the listening socket fails: wake the stopper so it can be joined.
    finished = true;
    // If a real signal woke the stopper earlier, this one just stays pending: it is blocked, so it
    // does not kill the process.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    std::fprintf(stderr, "numora-scores: stopped\n");
    return served ? 0 : 1;
}
