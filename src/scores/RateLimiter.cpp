/*
 * Lets a request through or tells how long to wait, per key. Each call refills the key's bucket
 * for the time passed, then tries to take one token; a mutex covers the whole call, so threads
 * take turns.
 */
#include "scores/RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace numora::scores {

bool RateLimiter::allow(const std::string& key, int& retryAfterSeconds, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Full buckets say nothing: drop them now and then, so many addresses cannot fill the memory.
    if (now - lastSweep_ > std::chrono::minutes(1)) {
        lastSweep_ = now;
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            const double secs = std::chrono::duration<double>(now - it->second.at).count();
            if (it->second.tokens + secs * perSecond_ >= burst_) {
                it = buckets_.erase(it);
            } else {
                ++it;
            }
        }
    }
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
    Bucket& b = it->second;
    if (!fresh) {
        const double secs = std::chrono::duration<double>(now - b.at).count();
        b.tokens = std::min(burst_, b.tokens + std::max(0.0, secs) * perSecond_);
        b.at = now;
    }
    if (b.tokens >= 1.0) {
        b.tokens -= 1.0;
        return true;
    }
    // At 30 a minute and 0.25 tokens left, ceil(0.75 / 0.5) asks for 2 seconds; rounding down
    // would send the caller back too early.
    retryAfterSeconds = perSecond_ > 0 ? static_cast<int>(std::ceil((1.0 - b.tokens) / perSecond_)) : 3600;
    return false;
}

}  // namespace numora::scores
