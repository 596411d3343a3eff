#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scores/GameVerifier.h"

namespace numora::scores {

// The body of a game's submission, as a client sends it:
//   {"score": 1234, "highest": 10, "parts": [{"number": 1, "recording": "numora-recording 1\n..."}]}
struct SubmissionRequest {
    int64_t score = 0;
    int64_t highest = 0;
    std::vector<SubmittedPart> parts;

    // False with `error` on anything else (unknown keys are ignored).
    bool parse(const std::string& body, std::string& error);
};

// {"name": "..."} (a player's chosen name); false when the body is not that.
bool parseNameBody(const std::string& body, std::string& name);

}  // namespace numora::scores
