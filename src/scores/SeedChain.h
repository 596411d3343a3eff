#pragma once

#include <cstdint>

namespace numora::scores {

// The seed of each part of a ranked game. The server deals the first; a restart of the program
// in the middle of the game plays on with a seed that follows from the dealt one and the part's
// number (1 is the first part), so quitting and starting again cannot draw other refills.
// Everybody derives it the same way: the client to play the part, the server to check it.
uint64_t partSeed(uint64_t dealtSeed, int part);

}  // namespace numora::scores
