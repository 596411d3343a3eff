#pragma once

#include <cstdint>

namespace numora {

// The player's records, the best score and the highest number ever reached, each kept in the
// settings store next to its salted hash. A record whose hash does not match reads as 0; a
// record only ever rises.
class GameRecords {
  public:
    static int32_t bestScore();
    // Stores the score if it beats the best score, and flushes the store.
    static void raiseBestScore(int32_t score);
    static int32_t highestNumber();
    // Stores the number if it beats the highest number ever reached, and flushes the store.
    static void raiseHighestNumber(int32_t number);
};

}  // namespace numora
