#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "LatencyHistogram.h"

namespace numora::scoresbench {

// An HTTP load generator that keeps to a schedule whatever the server does (open loop): request
// i is due at start + i / rate, on keep-alive connection i mod `connections`, and its latency is
// counted from that due time to the whole answer. A server that stalls therefore shows its stall
// in every request that should have gone out meanwhile, not only in the one it held (a closed
// loop that sends the next request when the last answer came would hide them). A connection still
// waiting when its next request is due sends it the moment the answer comes. The work is spread
// over a few threads, each with epoll and a timer for its connections, so it takes little of a
// machine it shares with the server.
class OpenLoopLoad {
  public:
    struct Options {
        int port = 0;         // on 127.0.0.1
        std::string request;  // the whole request, sent as it is
        int connections = 64;
        int threads = 2;
        double rate = 1000;            // requests a second, all connections together
        double warmupSeconds = 1;      // sent on the schedule, not counted
        double seconds = 10;           // counted
        double drainSeconds = 10;      // how long answers are waited for after the last is due
        int64_t keepSlowerThanNs = 0;  // > 0: every request slower than this is listed
    };
    // A slow request, to see whether a stall held one connection or all of them.
    struct Slow {
        int connection = 0;
        double dueSeconds = 0;  // from the start of the counted time (the warm-up's below 0)
        double latencySeconds = 0;
    };
    struct Result {
        LatencyHistogram latency;       // counted requests: due time to the whole answer
        LatencyHistogram generatorLag;  // due time to written, on a connection that was free at the due time
        uint64_t due = 0;               // counted requests the schedule held
        uint64_t answered = 0;          // of them, answered 200
        uint64_t errors = 0;            // answered otherwise, or the connection broke
        uint64_t unanswered = 0;        // no answer within the drain time
        uint64_t answeredInAll = 0;     // the warm-up's too
        double seconds = 0;             // the counted time
        // From the first counted request's due time to the last counted answer: the rate achieved
        // is answered / this (a server that falls behind answers its backlog after the schedule).
        double answeringSeconds = 0;
        int64_t lastAnswerNs = 0;  // when the last counted answer came (monotonic clock)
        double generatorCpuSeconds = 0;
        std::vector<Slow> slow;  // at most 100 000
        std::string failure;     // why it could not run at all
    };
    static Result run(const Options& options);
};

}  // namespace numora::scoresbench
