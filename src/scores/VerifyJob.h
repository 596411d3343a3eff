#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scores/GameVerifier.h"

namespace numora::scores {

// A game handed to a verifier process, and its verdict back: one JSON object a line each way
// (the recordings are text, so the line is the object). Both directions are written by our own
// server and verifier, but a submission's recordings come from a client: the reader is strict.
struct VerifyJob {
    uint64_t seed = 0;
    int64_t score = 0;
    int64_t highest = 0;
    std::vector<SubmittedPart> parts;

    std::string toLine() const;
    bool parseLine(const std::string& line, std::string& error);
};

std::string verdictToLine(const Verdict& verdict);
bool verdictFromLine(const std::string& line, Verdict& verdict);

}  // namespace numora::scores
