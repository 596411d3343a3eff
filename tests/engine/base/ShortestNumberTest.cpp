/*
 * Compares the printf-based number writer with std::to_chars, character for character, for both
 * double and float. Chosen edge values come first, then random bit patterns and a grid of small
 * decimals. A last test reads the text back, since a short form is useful only if it still names
 * the same number.
 */
#include "engine/base/ShortestNumber.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

using engine::shortestNumberText;
using engine::shortestNumberTextByPrintf;

// The expected text. The plain to_chars overload picks the shorter of fixed and scientific
// notation, and fixed on a tie: 1e5 becomes "1e+05" (5 characters against 6), while 100 stays
// "100". It writes no terminating null, so the string ends at result.ptr.
template <typename T>
std::string library(T value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The browser build's library has no floating-point to_chars; the printf way stands in for it
// there and must write exactly what to_chars writes here.
TEST(ShortestNumber, PrintfWayWritesWhatToCharsWrites) {
    // Holds both zeros, whose sign must survive as "0" and "-0", the smallest subnormal, the
    // largest finite value and the infinities. 9007199254740993 is 2^53 + 1, which a double cannot
    // hold, so the value tested is 9007199254740992.
    const double doubles[] = {0.0,
                              -0.0,
                              1.0,
                              -1.0,
                              0.1,
                              0.5,
                              100.0,
                              1e5,
                              123456.0,
                              1e15,
                              1e16,
                              1e17,
                              1e21,
                              1e22,
                              1e-4,
                              1e-5,
                              0.00012345,
                              1.5e-7,
                              5e-324,
                              2.2250738585072014e-308,
                              1.7976931348623157e308,
                              3.141592653589793,
                              1.0 / 3.0,
                              2.0 / 3.0,
                              9007199254740993.0,
                              123456789012345680.0,
                              0.30000000000000004,
                              4.35,
                              100.5,
                              1234.5678,
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()};
    for (double v : doubles) EXPECT_EQ(shortestNumberTextByPrintf(v), library(v)) << v;
    // The float overload needs its own list: 0.1f must come out as "0.1", not with the extra
    // digits it shows once widened to double. 16777217 is 2^24 + 1 and is stored as 16777216.
    const float floats[] = {0.0f,
                            -0.0f,
                            1.0f,
                            0.1f,
                            0.2f,
                            0.7f,
                            54.4f,
                            100.0f,
                            1e7f,
                            1e8f,
                            1e10f,
                            3.4028235e38f,
                            1.17549435e-38f,
                            1e-45f,
                            16777217.0f,
                            0.033333335f,
                            1.0f / 60.0f,
                            320.0f / 405.0f};
    for (float v : floats) EXPECT_EQ(shortestNumberTextByPrintf(v), library(v)) << v;
    EXPECT_EQ(shortestNumberTextByPrintf(std::nan("")), "nan");
}

TEST(ShortestNumber, PrintfWayAgreesOnRandomBitPatterns) {
    // The fixed seed gives the same patterns on each run, so a mismatch can be reproduced.
    std::mt19937_64 random(20240611);
    int mismatches = 0;
    for (int i = 0; i < 20000 && mismatches < 5; ++i) {
        std::uint64_t bits = random();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // Also passes over the float half of this draw.
        if (!std::isfinite(d)) continue;
        if (shortestNumberTextByPrintf(d) != library(d)) {
            ++mismatches;
            ADD_FAILURE() << library(d) << " written as " << shortestNumberTextByPrintf(d);
        }
        // The float reuses the upper half of the same 64 bits.
        std::uint32_t fbits = static_cast<std::uint32_t>(bits >> 32);
        float f;
        std::memcpy(&f, &fbits, sizeof f);
        if (!std::isfinite(f)) continue;
        if (shortestNumberTextByPrintf(f) != library(f)) {
            ++mismatches;
            ADD_FAILURE() << library(f) << " written as " << shortestNumberTextByPrintf(f);
        }
    }
    // Numbers a game stores: small decimals, scores, coordinates.
    for (int i = -20000; i <= 20000; i += 7) {
        // Steps of 0.07 from -200 up to almost 200; the float below takes steps of 0.7 over a
        // range ten times as wide.
        const double d = i / 100.0;
        EXPECT_EQ(shortestNumberTextByPrintf(d), library(d));
        const float f = static_cast<float>(i) / 10.0f;
        EXPECT_EQ(shortestNumberTextByPrintf(f), library(f));
    }
}

TEST(ShortestNumber, ReadsBackAsTheSameNumber) {
    // Compared exactly, without a tolerance: one digit too few would read back as a neighbouring
    // double.
    for (double v : {0.1, 1.0 / 3.0, 6.02214076e23, 1e-300})
        EXPECT_EQ(std::strtod(shortestNumberText(v).c_str(), nullptr), v);
}

}  // namespace
