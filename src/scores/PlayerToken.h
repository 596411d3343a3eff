#pragma once

#include <cstdint>
#include <string>

namespace numora::scores {

// The secret a player proves who they are with: 32 random bytes from the system, in hex. The
// server keeps only its SHA-256, so a copy of the database names nobody's token.
std::string newPlayerToken();
std::string hashPlayerToken(const std::string& token);
// A token as the server issues them (64 lower-case hex digits), so nothing else reaches the database.
bool isWellFormedToken(const std::string& token);
// The seed dealt to a ranked game: from the system's randomness, so nobody can guess the next one.
uint64_t newDealtSeed();

}  // namespace numora::scores
