#pragma once

#include <cstdint>
#include <string>

#include "drive/FrameDriver.h"
#include "drive/InputRecording.h"
#include "drive/RunFingerprint.h"

namespace numora {

class DesktopNativeSide;
class SoundTap;

// Watches a run (every input event delivered, every message to the native side, every sound)
// and keeps it as an InputRecording with a check every second of game time. Given the
// recording of an earlier run, it compares each check as the same frame ends: a replay knows
// the first second at which it stopped being that run.
class RunRecorder : public FrameDriver {
  public:
    static constexpr uint64_t kCheckEvery = 60;

    RunRecorder(DesktopNativeSide& nativeSide, SoundTap& sound);
    ~RunRecorder();
    RunRecorder(const RunRecorder&) = delete;
    RunRecorder& operator=(const RunRecorder&) = delete;
    // Stops listening to the native side and the sound, which may go before the recorder does
    // (the recording itself stays readable). The destructor does it too.
    void detach();

    // The run to compare with (a replay); null: none. Not owned. A recorder that compares keeps
    // nothing of the run but the check it compares with (a replay writes no recording), so a
    // replay's memory stays flat however long it runs: recording() then stays empty.
    void setExpected(const InputRecording* expected) { expected_ = expected; }

    // After each frame.
    void afterFrame(uint64_t frame) override;
    // The run ends after this frame: the last check and the end line.
    void finish(uint64_t frame);

    InputRecording& recording() { return recording_; }
    // Forgets the events and checks so far (a soak keeps one game at a time).
    void clearRun();
    bool diverged() const { return !divergence_.empty(); }
    // Checks of the expected run met so far, each at its frame (equal unless diverged()).
    std::size_t checksCompared() const { return checksCompared_; }
    // "frame F: ..." once a check differs.
    const std::string& divergence() const { return divergence_; }

  private:
    void addCheck(uint64_t frame);

    DesktopNativeSide& nativeSide_;
    SoundTap& sound_;
    RunFingerprint fingerprint_;
    InputRecording recording_;
    const InputRecording* expected_ = nullptr;
    bool detached_ = false;
    std::size_t nextExpected_ = 0;
    std::size_t checksCompared_ = 0;
    uint64_t lastCheckFrame_ = 0;
    std::size_t checksMade_ = 0;
    std::string divergence_;
};

// The files of the data folder a run starts from (stored settings, saved game), as a recording
// keeps them; and writing them back into a data folder (a file the recording lacks is removed).
void captureDataFiles(InputRecording& recording);
bool restoreDataFiles(const InputRecording& recording, std::string& error);

}  // namespace numora
