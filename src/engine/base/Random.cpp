/*
 * Serves 32-bit and 31-bit draws from one generator state, or from the queue of scripted values
 * while that has any. Both draw methods share the state and the queue, so repeating a sequence
 * takes the same seed and the same order of calls. Construction seeds from the OS, so draws work
 * before any explicit seed.
 */
#include "engine/base/Random.h"

#include <chrono>
#include <random>

namespace engine {

namespace {

uint64_t splitmix64(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// k must stay within 1 to 63, since shifting a 64-bit value by 64 is undefined.
uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

Random& Random::shared() {
    static Random random;
    return random;
}

Random::Random() { seedFromOS(); }

// Also discards pending scripted values, so call script() after seeding. The draw count is left
// running.
void Random::seed(uint64_t seed) {
    uint64_t x = seed;
    // Spreads one seed over four words. The mixing is one-to-one and its inputs differ, so at most
    // one word is zero; an all-zero state would yield zeros forever.
    for (auto& s : state_) s = splitmix64(x);
    scripted_.clear();
}

void Random::seedFromOS() {
    std::random_device device;
    uint64_t seedValue = (static_cast<uint64_t>(device()) << 32) ^ device();
    seedValue ^= static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    seed(seedValue);
}

// xoshiro256**: fast, small state, good statistical quality.
uint64_t Random::nextRaw() {
    uint64_t result = rotl(state_[1] * 5, 7) * 9;
    uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    return result;
}

uint32_t Random::arc4random() {
    ++draws_;
    // A scripted draw leaves the generator state untouched, so the seeded sequence resumes where
    // it stopped.
    if (!scripted_.empty()) {
        uint32_t v = scripted_.front();
        scripted_.pop_front();
        return v;
    }
    return static_cast<uint32_t>(nextRaw() >> 32);
}

long Random::lrand48() {
    ++draws_;
    if (!scripted_.empty()) {
        uint32_t v = scripted_.front();
        scripted_.pop_front();
        // Clearing the top bit keeps the 31-bit range: 0xFFFFFFFF becomes 0x7FFFFFFF.
        return static_cast<long>(v & 0x7FFFFFFFu);
    }
    return static_cast<long>(nextRaw() >> 33);
}

void Random::script(std::initializer_list<uint32_t> values) {
    // Appends, so successive calls queue up behind values not yet drawn.
    scripted_.insert(scripted_.end(), values.begin(), values.end());
}

}  // namespace engine
