#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "drive/InputRecording.h"

namespace numora::scores {

// What one part of a game did when played again headless in this process.
struct PartOutcome {
    bool played = false;    // false: it could not run (the reason is in `failure`)
    bool diverged = false;  // a recorded check differs from the replay's (`failure` says where)
    std::string failure;
    uint64_t frames = 0;
    bool stoppedAtGameEnd = false;
    // Every message the game sent to the native side, as JSON, in order.
    std::vector<std::string> messages;
    // The data folder's files when the part ended (name, bytes), as a next part starts from them.
    std::vector<std::pair<std::string, std::string>> endFiles;
};

// Plays one recorded run of the program headless, exactly as `numora --headless --replay` does
// (its data files, its seed, its window, its events), in `dataDir`, a private empty folder
// ending with '/'. The engine is made of singletons: one replay at a time in a process; the
// server runs each game in a worker process of its own (numora-verify).
// With `stopAtGameEnd`, the replay stops about a second after the game's two submissions (a
// recording may go on into the next game, which counts for nothing); its end files are then
// those of that moment.
PartOutcome replayPart(const InputRecording& recording, const std::string& dataDir,
                       bool stopAtGameEnd = false);

}  // namespace numora::scores
