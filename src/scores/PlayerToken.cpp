/*
 * Makes the random secrets and seeds the score server hands out, and the hash under which a token
 * is looked up. Both random values come from fillRandom, which throws when the system gives no
 * bytes, so no caller receives a partly filled value.
 */
#include "scores/PlayerToken.h"

#include <openssl/sha.h>
#include <sys/random.h>

#include <stdexcept>

namespace numora::scores {

namespace {

std::string hex(const unsigned char* p, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        // High half first, so the byte 0x3f becomes "3f" and 32 bytes make the 64 digits
        // isWellFormedToken asks for.
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

void fillRandom(unsigned char* bytes, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        // getrandom may return fewer bytes than asked for, so the loop goes on from where the last
        // call stopped.
        const ssize_t n = getrandom(bytes + got, size - got, 0);
        if (n <= 0) throw std::runtime_error("no system randomness");
        got += static_cast<std::size_t>(n);
    }
}

}  // namespace

uint64_t newDealtSeed() {
    uint64_t seed = 0;
    fillRandom(reinterpret_cast<unsigned char*>(&seed), sizeof seed);
    return seed;
}

std::string newPlayerToken() {
    unsigned char bytes[32];
    fillRandom(bytes, sizeof bytes);
    return hex(bytes, sizeof bytes);
}

std::string hashPlayerToken(const std::string& token) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(token.data()), token.size(), digest);
    return hex(digest, sizeof digest);
}

bool isWellFormedToken(const std::string& token) {
    if (token.size() != 64) return false;
    for (char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace numora::scores
