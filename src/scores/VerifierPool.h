#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "scores/GameVerifier.h"
#include "scores/VerifyJob.h"

namespace numora::scores {

// Worker processes (numora-verify) that replay games, one game at a time each: the engine is
// made of singletons, so a process, not a thread, is the unit. A game that runs past its time is
// killed with its worker, which is started again; each worker is held to a memory limit. A pool
// that closes ends its workers' input, so they remove their scratch folders as they leave.
class VerifierPool {
  public:
    struct Options {
        std::string program;  // the numora-verify binary
        int workers = 4;
        std::chrono::milliseconds timeLimit{30000};
        std::size_t memoryLimitBytes = 1u << 30;
        // Where the workers replay games; empty: their own choice (in memory where the system has it).
        std::string scratchDir;
        // How long a closing pool waits for its workers to finish the game in hand and tidy up,
        // before it kills them.
        std::chrono::milliseconds stopGrace{2000};
    };
    explicit VerifierPool(Options options);
    ~VerifierPool();
    VerifierPool(const VerifierPool&) = delete;
    VerifierPool& operator=(const VerifierPool&) = delete;

    // False with `error` when the first worker cannot start.
    bool start(std::string& error);
    // Waits for a free worker, then for its verdict. A worker that fails or runs out of time
    // gives a verdict with the code "verifier_failed" (the server's trouble, not the player's).
    Verdict verify(const VerifyJob& job);

  private:
    struct Worker {
        int pid = -1;
        int in = -1;   // we write jobs here
        int out = -1;  // and read verdicts here
        std::string buffered;
    };
    bool spawn(Worker& w);
    void stop(Worker& w);

    Options options_;
    std::vector<Worker> workers_;
    std::vector<int> free_;
    std::mutex mutex_;
    std::condition_variable available_;
};

}  // namespace numora::scores
