/*
 * Bytes gather in a 64-byte block, and each full block is folded into the five digest words at
 * once, so memory use does not grow with the message. The other Input overloads and the <<
 * operators end in the first Input, which keeps the block index and the bit count in step. The
 * first Result pads the message and fixes the digest; later calls return the same words.
 */
#include "persist/SHA1.h"

namespace numora {

SHA1::SHA1() { Reset(); }

SHA1::~SHA1() = default;

void SHA1::Reset() {
    lengthLow = 0;
    lengthHigh = 0;
    messageBlockIndex = 0;
    for (auto& b : messageBlock) b = 0;
    messageDigest[0] = 0x67452301u;
    messageDigest[1] = 0xEFCDAB89u;
    messageDigest[2] = 0x98BADCFEu;
    messageDigest[3] = 0x10325476u;
    messageDigest[4] = 0xC3D2E1F0u;
    computed = false;
    corrupted = false;
}

void SHA1::Input(const unsigned char* bytes, unsigned length) {
    // Tested before the state, so an empty input after Result does no harm, while one more byte
    // there marks the object corrupted.
    if (length == 0) return;
    if (computed || corrupted) {
        corrupted = true;
        return;
    }
    for (unsigned i = 0; i < length && !corrupted; ++i) {
        messageBlock[messageBlockIndex++] = bytes[i];
        lengthLow += 8;
        // The count grows in steps of 8, which divides 2^32, so a wrap lands exactly on 0 and
        // carries into the high word, first after 2^29 bytes.
        if (lengthLow == 0) {
            ++lengthHigh;
            if (lengthHigh == 0) corrupted = true;  // more than 2^64 bits
        }
        if (messageBlockIndex == 64) ProcessMessageBlock();
    }
}

void SHA1::Input(const char* bytes, unsigned length) {
    Input(reinterpret_cast<const unsigned char*>(bytes), length);
}

void SHA1::Input(unsigned char byte) { Input(&byte, 1); }

void SHA1::Input(char byte) { Input(reinterpret_cast<const unsigned char*>(&byte), 1); }

SHA1& SHA1::operator<<(const char* text) {
    while (*text) Input(*text++);
    return *this;
}

SHA1& SHA1::operator<<(const unsigned char* text) {
    while (*text) Input(*text++);
    return *this;
}

SHA1& SHA1::operator<<(char byte) {
    Input(byte);
    return *this;
}

SHA1& SHA1::operator<<(unsigned char byte) {
    Input(byte);
    return *this;
}

bool SHA1::Result(uint32_t out[5]) {
    if (corrupted) return false;
    if (!computed) {
        PadMessage();
        computed = true;
    }
    for (int i = 0; i < 5; ++i) out[i] = messageDigest[i];
    return true;
}

void SHA1::ProcessMessageBlock() {
    static constexpr uint32_t K[4] = {0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu, 0xCA62C1D6u};
    uint32_t W[80];
    for (int t = 0; t < 16; ++t) {
        // Big-endian whatever the machine: bytes 61 62 63 80 give 0x61626380. The casts come first
        // so that a byte of 0x80 or more is not shifted into the sign bit of an int.
        W[t] = static_cast<uint32_t>(messageBlock[t * 4]) << 24 |
               static_cast<uint32_t>(messageBlock[t * 4 + 1]) << 16 |
               static_cast<uint32_t>(messageBlock[t * 4 + 2]) << 8 |
               static_cast<uint32_t>(messageBlock[t * 4 + 3]);
    }
    for (int t = 16; t < 80; ++t) W[t] = CircularShift(1, W[t - 3] ^ W[t - 8] ^ W[t - 14] ^ W[t - 16]);

    uint32_t A = messageDigest[0], B = messageDigest[1], C = messageDigest[2], D = messageDigest[3],
             E = messageDigest[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f;
        uint32_t k;
        if (t < 20) {
            f = (B & C) | (~B & D);
            k = K[0];
        } else if (t < 40) {
            f = B ^ C ^ D;
            k = K[1];
        } else if (t < 60) {
            f = (B & C) | (B & D) | (C & D);
            k = K[2];
        } else {
            f = B ^ C ^ D;
            k = K[3];
        }
        uint32_t temp = CircularShift(5, A) + f + E + W[t] + k;
        E = D;
        D = C;
        C = CircularShift(30, B);
        B = A;
        A = temp;
    }
    messageDigest[0] += A;
    messageDigest[1] += B;
    messageDigest[2] += C;
    messageDigest[3] += D;
    messageDigest[4] += E;
    // The next byte, or the zeros PadMessage puts in its extra block, must start at index 0 again.
    messageBlockIndex = 0;
}

void SHA1::PadMessage() {
    // The length needs the last 8 bytes of a block; with more than 55 bytes in this one it spills
    // into one more block.
    if (messageBlockIndex > 55) {
        // With 56 bytes, 0x80 goes to index 56 and zeros to 57..63; the extra block then gets
        // zeros in 0..55.
        messageBlock[messageBlockIndex++] = 0x80;
        while (messageBlockIndex < 64) messageBlock[messageBlockIndex++] = 0;
        ProcessMessageBlock();
        while (messageBlockIndex < 56) messageBlock[messageBlockIndex++] = 0;
    } else {
        messageBlock[messageBlockIndex++] = 0x80;
        while (messageBlockIndex < 56) messageBlock[messageBlockIndex++] = 0;
    }
    // Written straight into the block, as Input would add the padding to the length. For a 3-byte
    // message lengthLow is 24, so byte 63 becomes 24 and bytes 56..62 are 0.
    for (int i = 0; i < 4; ++i) {
        messageBlock[56 + i] = static_cast<uint8_t>(lengthHigh >> (24 - 8 * i));
        messageBlock[60 + i] = static_cast<uint8_t>(lengthLow >> (24 - 8 * i));
    }
    ProcessMessageBlock();
}

uint32_t SHA1::CircularShift(int bits, uint32_t word) {
    bits &= 31;
    // Shifting a 32-bit word by 32 is undefined, so a zero rotation cannot take the path below.
    if (bits == 0) return word;
    return (word << bits) | (word >> (32 - bits));
}

}  // namespace numora
