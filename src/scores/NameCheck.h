#pragma once

#include <string>

namespace numora::scores {

// A display name a player may take: 1 to 24 characters of valid UTF-8, every one printable
// (no control, format, bidirectional-override, private-use, surrogate or non-character code
// point), no space at either end and no two spaces in a row. Empty when it is fine, else why not.
std::string checkName(const std::string& name);

}  // namespace numora::scores
