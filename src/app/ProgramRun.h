#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/CommandLine.h"
#include "drive/InputFeed.h"
#include "drive/InputRecording.h"

namespace numora {

class AutoPlayer;
class RunRecorder;
class ScriptPlayer;

namespace scores {
class RankedPlay;
}

// One run of the program once its options are read: the scripted input or the recording read
// first, the asset and data folders, the seed, then a soak, or the game in a window or offscreen
// through the one frame loop, and last what the run says (a replay's verdict, the recording
// written). Exit statuses as the program documents them.
class ProgramRun {
  public:
    // `builtInAssets`: the build's own asset folder; `version`: the program's.
    ProgramRun(Options options, std::string builtInAssets, std::string version);
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    int run();
    // A stop signal ends the program by that signal once everything has unwound: so in a
    // headless run; a replay says how far it got instead, and the window takes the signal as its
    // close box.
    bool endsBySignal() const { return endsBySignal_; }

  private:
    // Reads the script or the recording; 0, or the exit status.
    int readInputs();
    int soak(uint64_t seed);
    // The game on its platform, driven frame by frame until the run stops.
    int play();
    // What a replay says of itself, and the recording written; the exit status.
    int conclude(int result);

    Options options_;
    std::string builtInAssets_;
    std::string version_;
    bool endsBySignal_ = true;
    uint64_t seed_ = 0;
    std::string scoresUrl_;
    std::unique_ptr<ScriptPlayer> script_;
    std::optional<InputRecording> replay_;
    InputFeed replayFeed_;
    std::unique_ptr<AutoPlayer> bot_;
    std::unique_ptr<scores::RankedPlay> ranked_;
    bool wantRecorder_ = false;
    std::unique_ptr<RunRecorder> recorder_;
    InputRecording start_;
};

}  // namespace numora
