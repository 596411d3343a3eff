/*
 * Holds 8-bit colours as plain values, with or without alpha, usable in constant expressions and
 * opaque white by default.
 */
#pragma once

#include <cstdint>

namespace engine {

struct Color3B {
    uint8_t r = 255, g = 255, b = 255;

    constexpr Color3B() = default;
    constexpr Color3B(uint8_t r_, uint8_t g_, uint8_t b_) : r(r_), g(g_), b(b_) {}
    constexpr bool operator==(const Color3B& o) const { return r == o.r && g == o.g && b == o.b; }
    constexpr bool operator!=(const Color3B& o) const { return !(*this == o); }

    static constexpr Color3B white() { return {255, 255, 255}; }
    static constexpr Color3B black() { return {0, 0, 0}; }
};

struct Color4B {
    uint8_t r = 255, g = 255, b = 255, a = 255;

    constexpr Color4B() = default;
    constexpr Color4B(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
    // Not explicit, so a Color3B converts silently to an opaque Color4B: {10, 20, 30} becomes {10,
    // 20, 30, 255}.
    constexpr Color4B(Color3B c, uint8_t a_ = 255) : r(c.r), g(c.g), b(c.b), a(a_) {}
    constexpr bool operator==(const Color4B& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const Color4B& o) const { return !(*this == o); }
    // Drops alpha without scaling the channels: {200, 100, 0, 128} gives {200, 100, 0}.
    constexpr Color3B rgb() const { return {r, g, b}; }
};

}  // namespace engine
