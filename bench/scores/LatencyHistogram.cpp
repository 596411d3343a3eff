#include "LatencyHistogram.h"

#include <algorithm>
#include <cmath>

namespace numora::scoresbench {

namespace {

constexpr int kSubBits = 7;
constexpr int kSub = 1 << kSubBits;
// Block 0 holds 0 to 127 one by one; block b >= 1 holds [2^(b+6), 2^(b+7)) in 128 steps.
constexpr int kBlocks = 64 - kSubBits + 1;

}  // namespace

LatencyHistogram::LatencyHistogram() : buckets_(static_cast<std::size_t>(kBlocks) * kSub, 0) {}

int LatencyHistogram::bucketOf(int64_t v) {
    if (v < kSub) return static_cast<int>(std::max<int64_t>(v, 0));
    const int e = 63 - __builtin_clzll(static_cast<unsigned long long>(v));
    const int shift = e - kSubBits;
    const int top = static_cast<int>(v >> shift);  // kSub to 2 * kSub - 1
    return (shift + 1) * kSub + (top - kSub);
}

int64_t LatencyHistogram::topOf(int bucket) {
    const int block = bucket / kSub, sub = bucket % kSub;
    if (block == 0) return sub;
    const int64_t width = int64_t{1} << (block - 1);
    return (static_cast<int64_t>(kSub + sub) << (block - 1)) + width - 1;
}

void LatencyHistogram::record(int64_t ns) {
    ++buckets_[static_cast<std::size_t>(bucketOf(ns))];
    ++count_;
    max_ = std::max(max_, ns);
    sum_ += ns;
}

void LatencyHistogram::merge(const LatencyHistogram& other) {
    for (std::size_t i = 0; i < buckets_.size(); ++i) buckets_[i] += other.buckets_[i];
    count_ += other.count_;
    max_ = std::max(max_, other.max_);
    sum_ += other.sum_;
}

int64_t LatencyHistogram::quantile(double q) const {
    if (count_ == 0) return 0;
    // The rank of the value asked for, 1-based: the smallest value with at least q of all at or below it.
    const auto rank = static_cast<uint64_t>(
        std::max(1.0, std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(count_))));
    uint64_t seen = 0;
    for (std::size_t i = 0; i < buckets_.size(); ++i) {
        seen += buckets_[i];
        if (seen >= rank) return std::min(topOf(static_cast<int>(i)), max_);
    }
    return max_;
}

}  // namespace numora::scoresbench
