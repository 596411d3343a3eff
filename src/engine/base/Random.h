#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>

namespace engine {

// The one random source of the game. It stands in for both arc4random() (32 uniform bits) and
// lrand48() (31 uniform bits). The game seeds it from the OS; tests and replays seed it with a
// fixed value, or script the exact next draws.
class Random {
  public:
    static Random& shared();

    void seed(uint64_t seed);
    void seedFromOS();

    // Uniform over [0, 2^32).
    uint32_t arc4random();
    // Uniform over [0, 2^31).
    long lrand48();

    // The next draws return these values, in order, before the generator is used again.
    // arc4random() returns a scripted value as it is; lrand48() keeps its low 31 bits.
    void script(std::initializer_list<uint32_t> values);
    void clearScript() { scripted_.clear(); }
    std::size_t scriptedLeft() const { return scripted_.size(); }

    // How many values were drawn since the program started (scripted ones too): whoever seeds
    // late can tell that nothing was drawn before from the old seed.
    uint64_t draws() const { return draws_; }

  private:
    Random();
    uint64_t nextRaw();

    uint64_t state_[4]{};
    std::deque<uint32_t> scripted_;
    uint64_t draws_ = 0;
};

}  // namespace engine
