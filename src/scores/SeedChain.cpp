#include "scores/SeedChain.h"

namespace numora::scores {

namespace {

// splitmix64's finaliser: every bit of the input reaches every bit of the output.
uint64_t mix64(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

}  // namespace

uint64_t partSeed(uint64_t dealtSeed, int part) {
    if (part <= 1) return dealtSeed;
    return mix64(dealtSeed + 0x9e3779b97f4a7c15ull * static_cast<uint64_t>(part));
}

}  // namespace numora::scores
