#pragma once

#include <cstdint>
#include <vector>

namespace numora::scoresbench {

// Latencies in nanoseconds, kept in log-linear buckets (128 a power of two: every bucket within
// 0.8 % of its values), so a run of millions of requests costs a few kilobytes and its tail is
// read as precisely as its median. Not thread-safe: each thread keeps its own and they are merged.
class LatencyHistogram {
  public:
    LatencyHistogram();
    void record(int64_t nanoseconds);
    void merge(const LatencyHistogram& other);
    // The value at quantile q (0 to 1): the top of the bucket holding it, at most the largest
    // value recorded; 0 when empty.
    int64_t quantile(double q) const;
    int64_t max() const { return max_; }
    uint64_t count() const { return count_; }
    double mean() const { return count_ ? static_cast<double>(sum_) / static_cast<double>(count_) : 0.0; }

  private:
    static int bucketOf(int64_t v);
    static int64_t topOf(int bucket);
    std::vector<uint64_t> buckets_;
    uint64_t count_ = 0;
    int64_t max_ = 0;
    long double sum_ = 0;
};

}  // namespace numora::scoresbench
