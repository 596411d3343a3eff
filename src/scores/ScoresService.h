#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "scores/RateLimiter.h"
#include "scores/ScoreStore.h"
#include "scores/VerifierPool.h"

namespace httplib {
class Server;
}

namespace numora::scores {

// The HTTP side of the service: the routes of /api/v1/ (docs/scores-api.md) over a store and
// a pool of verifiers, with the limits that keep one client from spoiling it for the others.
class ScoresService {
  public:
    struct Limits {
        std::size_t maxBodyBytes = 8u << 20;
        int readTimeoutSeconds = 10;
        int writeTimeoutSeconds = 10;
        int threads = 96;
        // Ranked-game starts and submissions, each: per address and per player, a minute.
        double perAddressPerMinute = 60, perPlayerPerMinute = 30;
        // New players, per address.
        double playersPerAddressPerMinute = 10;
        // How long a board read may be served from this process's memory (other processes on the
        // same database accept games too).
        std::chrono::milliseconds boardCacheFor{1000};
    };

    ScoresService(ScoreStore& store, VerifierPool& verifiers, const Limits& limits, std::string program);
    ~ScoresService();

    // Binds; port 0 takes a free one. False when it cannot.
    bool bind(const std::string& host, int port);
    int port() const { return port_; }
    // Serves until stop().
    bool run();
    void stop();

  private:
    // A board's best entries as read, and the answers written from them for each limit asked:
    // a read while it is fresh copies one string, building nothing (board reads are the load).
    struct CachedBoard {
        std::vector<BoardEntry> entries;
        std::chrono::steady_clock::time_point at{};
        bool valid = false;
        unsigned writes = 0;  // writes to the boards so far: a read older than one is not kept
        // The read begun last: when (in writes), whether it is still going, and whether it failed.
        unsigned lastReadAt = 0;
        bool lastReadGoing = false, lastReadFailed = false;
        std::map<int, std::shared_ptr<const std::string>> bodies;
    };
    void routes();
    // The body of a board's answer for `limit` entries; null when the database does not answer.
    std::shared_ptr<const std::string> boardBody(int board, int limit);
    void forgetBoards();

    ScoreStore& store_;
    VerifierPool& verifiers_;
    Limits limits_;
    std::string program_;
    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
    RateLimiter startsByAddress_, startsByPlayer_, submitsByAddress_, submitsByPlayer_, playersByAddress_;
    std::mutex cacheMutex_;
    std::condition_variable boardRead_;  // a read of a board ended
    CachedBoard cache_[2];
};

}  // namespace numora::scores
