#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace numora::scores {

// Token buckets by key (an address, a player): `perMinute` a minute on average, up to `burst` at
// once. In memory, per process: behind a load balancer each process limits on its own, so the
// whole service lets through at most that many times the figure.
class RateLimiter {
  public:
    using Clock = std::chrono::steady_clock;
    RateLimiter(double perMinute, double burst) : perSecond_(perMinute / 60.0), burst_(burst) {}

    // True and one token taken when the key may go on; false with the seconds to wait.
    bool allow(const std::string& key, int& retryAfterSeconds, Clock::time_point now = Clock::now());

  private:
    struct Bucket {
        double tokens;
        Clock::time_point at;
    };
    double perSecond_;
    double burst_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    Clock::time_point lastSweep_{};
};

}  // namespace numora::scores
