#pragma once

#include <string>

namespace engine {

// The shortest decimal text that reads back as the same number, laid out as std::to_chars without
// a format does (plain or scientific, whichever is shorter; plain on a tie; "inf", "nan").
// Where the C++ library has floating-point to_chars this is that; the browser build's library
// does not, and there it is worked out from printf's exact digits.
std::string shortestNumberText(double value);
std::string shortestNumberText(float value);

// The printf-based way, always available, so the native tests can hold it to std::to_chars.
std::string shortestNumberTextByPrintf(double value);
std::string shortestNumberTextByPrintf(float value);

}  // namespace engine
