/*
 * Turns a float or double into the shortest text that reads back as the same value. Where the
 * standard library offers floating-point to_chars, that does the work; otherwise the printf route
 * searches for the fewest digits and lays them out in the same style. The ByPrintf functions reach
 * the second route directly on any platform, so both can be compared.
 */
#include "engine/base/ShortestNumber.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace engine {

namespace {

// Parses in the value's own type. A float read through double would be compared at the wrong
// precision and could need more digits than necessary.
template <typename T>
T readBack(const char* text);
template <>
double readBack<double>(const char* text) {
    return std::strtod(text, nullptr);
}
template <>
float readBack<float>(const char* text) {
    return std::strtof(text, nullptr);
}

template <typename T>
std::string byPrintf(T value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // signbit also catches negative zero, which gives "-0". From here on the magnitude alone is
    // formatted.
    std::string sign = std::signbit(value) ? "-" : "";
    if (value == 0) return sign + "0";

    // The fewest significant digits that read back exactly, in scientific form: d.ddde±x.
    // (Room for the largest double written out whole, below.)
    char buffer[400];
    // max_digits10 digits are enough to identify any finite value, so the loop ends with a text
    // that reads back. For 0.1f one digit does, although the float widened to double is not
    // exactly 0.1.
    for (int digits = 1; digits <= std::numeric_limits<T>::max_digits10; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, static_cast<double>(std::fabs(value)));
        if (readBack<T>(buffer) == std::fabs(value)) break;
    }
    std::string text = buffer;
    const std::size_t e = text.find('e');
    // Skips the 'e'; atoi takes the sign and leading zeros, so "-05" gives -5.
    const int exponent = std::atoi(text.c_str() + e + 1);
    std::string mantissa;  // the significant digits alone
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.') mantissa += text[i];
    const int n = static_cast<int>(mantissa.size());

    std::string scientific = mantissa.substr(0, 1);
    if (n > 1) scientific += "." + mantissa.substr(1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    scientific += exp;

    std::string plain;
    // The point falls after the last significant digit or further right: 1500 has mantissa "15"
    // and exponent 3.
    if (exponent >= n - 1) {
        // A whole number: as long as the digits padded with zeros, and exact (as to_chars picks
        // the closest of equally short texts).
        std::snprintf(buffer, sizeof buffer, "%.0f", static_cast<double>(std::fabs(value)));
        plain = buffer;
    } else if (exponent >= 0) {
        // The point falls inside the digits: "125" with exponent 1 becomes "12.5".
        plain = mantissa.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                mantissa.substr(static_cast<std::size_t>(exponent + 1));
    } else {
        // Below one, zeros fill the gap after the point: "12" with exponent -3 gets two and
        // becomes "0.0012".
        plain = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + mantissa;
    }
    // A tie goes to plain notation: 10000 stays as it is because "1e+04" is also five characters,
    // while 100000 becomes "1e+05".
    return sign + (scientific.size() < plain.size() ? scientific : plain);
}

template <typename T>
std::string shortest(T value) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminator, so the end of the text comes from result.ptr.
    return std::string(buffer, result.ptr);
#else
    return byPrintf(value);
#endif
}

}  // namespace

std::string shortestNumberText(double value) { return shortest(value); }
std::string shortestNumberText(float value) { return shortest(value); }
std::string shortestNumberTextByPrintf(double value) { return byPrintf(value); }
std::string shortestNumberTextByPrintf(float value) { return byPrintf(value); }

}  // namespace engine
