#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace numora::scores {

// One part of a submitted game: the recording of one run of the program, from its start (or the
// new game) to its close (or the game's end). Parts are numbered from 1.
struct SubmittedPart {
    int number = 0;
    std::string recording;  // the recording file's text
};

struct VerifyLimits {
    std::size_t maxPartBytes = 4u << 20;
    std::size_t maxParts = 64;
    uint64_t maxFrames = 60ull * 60 * 60 * 4;  // four hours of play over all the parts
};

// The server's judgement of a game: accepted with the score and highest number the replay
// itself submitted, or refused with a code (stable, for programs) and a reason (for people).
struct Verdict {
    bool accepted = false;
    std::string code;
    std::string reason;
    int64_t score = 0;
    int64_t highest = 0;
    uint64_t frames = 0;
};

// Checks that the parts make one ranked game dealt `dealtSeed` and plays each one again in this
// process; the score and highest number are those of the first "submitScoreReceiver" messages
// the replay sends (leaderboards 0 and 1), and they must equal what the client claims.
// `program` is the version of the program this verifier is (a recording by another version is
// refused: its rules may differ). One game at a time per process: the engine is made of
// singletons. `scratchDir` is a private folder ending with '/', emptied as it goes.
Verdict verifyGame(uint64_t dealtSeed, const std::vector<SubmittedPart>& parts, int64_t claimedScore,
                   int64_t claimedHighest, const std::string& program, const std::string& scratchDir,
                   const VerifyLimits& limits = {});

}  // namespace numora::scores
