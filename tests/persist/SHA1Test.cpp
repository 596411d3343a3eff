/*
 * Checks the SHA-1 class against known digests and then against itself. Messages are fed through
 * Input or the stream operators, Result fills five 32-bit words, and hexOf turns these into text
 * that can be compared and printed. The later tests cover what a single call cannot show: input
 * cut at awkward places, Result called twice, and input that arrives after Result.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "persist/SHA1.h"

using numora::SHA1;

namespace {

std::string hexOf(const uint32_t words[5]) {
    // Five words of 8 hex digits make 40 characters, plus the terminator. The zero padding
    // matters: the digest of 64 'a's starts with 00.
    char text[41];
    std::snprintf(text, sizeof text, "%08X%08X%08X%08X%08X", words[0], words[1], words[2], words[3],
                  words[4]);
    return text;
}

std::string digestOf(const std::string& message) {
    SHA1 sha;
    sha.Input(message.data(), static_cast<unsigned>(message.size()));
    uint32_t out[5];
    EXPECT_TRUE(sha.Result(out));
    return hexOf(out);
}

struct Vector {
    std::string message;
    const char* digest;
};

}  // namespace

// FIPS 180-1 examples, plus lengths on both sides of the padding split: up to 55 bytes the length
// fits the same block, from 56 to 63 it needs a second one, 64 fills a block exactly.
TEST(SHA1Test, KnownDigestsAcrossPaddingBranches) {
    // 119 and 120 repeat the 55 and 56 split one block later, since 64 + 55 = 119 and 64 + 56 =
    // 120.
    const Vector vectors[] = {
        {"", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
        {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
        {std::string(55, 'a'), "C1C8BBDC22796E28C0E15163D20899B65621D65A"},
        {std::string(56, 'a'), "C2DB330F6083854C99D4B5BFB6E8F29F201BE699"},
        {std::string(63, 'a'), "03F09F5B158A7A8CDAD920BDDC29B81C18A551F5"},
        {std::string(64, 'a'), "0098BA824B5C16427BD7A1122A5A442A25EC644D"},
        {std::string(119, 'a'), "EE971065AAA017E0632A8CA6C77BB3BF8B1DFC56"},
        {std::string(120, 'a'), "F34C1488385346A55709BA056DDD08280DD4C6D6"},
    };
    for (const auto& v : vectors) EXPECT_EQ(digestOf(v.message), v.digest) << "length " << v.message.size();
}

TEST(SHA1Test, MillionAsAndAllByteValues) {
    EXPECT_EQ(digestOf(std::string(1000000, 'a')), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F");
    // Bytes from 128 up are negative where char is signed, so sign extension on the way into a
    // word would change this digest. The 768 bytes fill 12 blocks.
    std::string bytes;
    for (int r = 0; r < 3; ++r)
        for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    EXPECT_EQ(digestOf(bytes), "AC2A264C8EC1F4232A40854E8239BC3A697AB1D2");
}

TEST(SHA1Test, PiecewiseInputMatchesOneShot) {
    const std::string message = std::string(70, 'x') + "abc" + std::string(60, 'y');
    const std::string expected = digestOf(message);
    // The message is 133 bytes, two blocks and 5 more. A split at 65 leaves one byte waiting after
    // a full block; 63 leaves a block one byte short.
    for (size_t split : {size_t{1}, size_t{55}, size_t{63}, size_t{64}, size_t{65}, size_t{100}}) {
        SHA1 sha;
        sha.Input(message.data(), static_cast<unsigned>(split));
        sha.Input(reinterpret_cast<const unsigned char*>(message.data()) + split,
                  static_cast<unsigned>(message.size() - split));
        uint32_t out[5];
        ASSERT_TRUE(sha.Result(out));
        EXPECT_EQ(hexOf(out), expected) << "split at " << split;
    }

    SHA1 streamed;
    streamed << "ab" << 'c' << static_cast<unsigned char>('d')
             << reinterpret_cast<const unsigned char*>("ef");
    streamed.Input('g');
    streamed.Input(static_cast<unsigned char>('h'));
    streamed.Input("", 0);  // nothing to add
    uint32_t out[5];
    ASSERT_TRUE(streamed.Result(out));
    EXPECT_EQ(hexOf(out), digestOf("abcdefgh"));
}

TEST(SHA1Test, ResultIsStableAndLateInputCorruptsUntilReset) {
    SHA1 sha;
    sha << "abc";
    uint32_t first[5], second[5];
    ASSERT_TRUE(sha.Result(first));
    // Padding must be added once only, or the second digest would differ from the first.
    ASSERT_TRUE(sha.Result(second));
    EXPECT_EQ(hexOf(first), hexOf(second));

    sha.Input('d');
    uint32_t out[5];
    EXPECT_FALSE(sha.Result(out));
    // The error is sticky: further input does not clear it, only Reset does.
    sha << "more";
    EXPECT_FALSE(sha.Result(out));

    sha.Reset();
    sha << "abc";
    ASSERT_TRUE(sha.Result(out));
    EXPECT_EQ(hexOf(out), "A9993E364706816ABA3E25717850C26C9CD0D89D");
}
