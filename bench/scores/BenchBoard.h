// A scores database for the benchmarks, filled straight in rather than through the service.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>

namespace numora::bench {

// The schema as the service makes it, then `entries` entries of one player (game ids 1 to
// `entries`, each score drawn by `score` from a generator seeded with `seed`, highest numbers 6 to
// 12), and the counts ranks are summed from made as the migration makes them.
bool makeBoard(const std::string& path, int64_t entries, uint64_t seed,
               const std::function<int64_t(std::mt19937_64&)>& score, std::string& error);

}  // namespace numora::bench
