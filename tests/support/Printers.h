#pragma once

// How the engine's small value types print in test failures, and the approximate comparisons
// tests share. Included by every fixture, so one definition serves all test programs.
#include <cmath>
#include <cstdlib>
#include <ostream>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"

namespace engine {
inline void PrintTo(const Color4B& c, std::ostream* os) {
    *os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
inline void PrintTo(const Color3B& c, std::ostream* os) {
    *os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}
inline void PrintTo(const Vec2& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ")"; }
inline void PrintTo(const Size& s, std::ostream* os) { *os << s.width << " x " << s.height; }
}  // namespace engine

namespace testsupport {

// Colour channels (alpha not compared) within `tolerance` of each other.
inline bool near(engine::Color4B actual, engine::Color4B expected, int tolerance) {
    return std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
           std::abs(actual.b - expected.b) <= tolerance;
}
inline bool nearPoint(engine::Vec2 actual, engine::Vec2 expected, float tolerance) {
    return std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance;
}

}  // namespace testsupport
