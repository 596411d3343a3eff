#pragma once

#include <cstdint>

namespace numora {

// Streaming SHA-1 (FIPS 180-1). Feed bytes with Input or <<, then read the five digest words with
// Result. Input after Result, or a message longer than 2^64 bits, marks the object corrupted until
// the next Reset.
class SHA1 {
  public:
    SHA1();
    virtual ~SHA1();

    void Reset();

    void Input(const unsigned char* bytes, unsigned length);
    void Input(const char* bytes, unsigned length);
    void Input(unsigned char byte);
    void Input(char byte);

    // NUL-terminated texts; the NUL itself is not hashed.
    SHA1& operator<<(const char* text);
    SHA1& operator<<(const unsigned char* text);
    SHA1& operator<<(char byte);
    SHA1& operator<<(unsigned char byte);

    // Finishes the digest if needed and copies H0..H4 into out. False when corrupted.
    bool Result(uint32_t out[5]);

  private:
    void ProcessMessageBlock();
    void PadMessage();
    static uint32_t CircularShift(int bits, uint32_t word);

    uint32_t messageDigest[5];
    uint32_t lengthLow;
    uint32_t lengthHigh;
    uint8_t messageBlock[64];
    int32_t messageBlockIndex;
    bool computed;
    bool corrupted;
};

}  // namespace numora
