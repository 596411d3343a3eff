/*
 * Records a run as its input events plus periodic fingerprints of its messages and sounds, and
 * compares those fingerprints with an expected recording if one is set. Three observers feed it
 * from construction until detach; afterFrame adds checks along the way and finish adds the closing
 * one. The two free functions carry the starting data files into and out of a recording.
 */
#include "app/RunRecorder.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/SoundTap.h"
#include "bridge/DesktopNativeSide.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/SettingsStore.h"

namespace numora {

namespace {

// The data folder's files a run depends on.
const char* const kDataFiles[] = {engine::SettingsStore::kFileName, "savedata.json"};

// Sixteen digits and the terminating null fill the buffer; 255 becomes 00000000000000ff.
std::string hex16(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016" PRIx64, v);
    return buf;
}

}  // namespace

// The callbacks hold this, and detach uses both references again, so it must run while the native
// side and the sound still exist.
RunRecorder::RunRecorder(DesktopNativeSide& nativeSide, SoundTap& sound)
    : nativeSide_(nativeSide), sound_(sound) {
    engine::EventDispatcher::shared().setDeliveryObserver(
        [this](const engine::EventDispatcher::DeliveredEvent& d) {
            InputEvent e;
            e.frame = engine::Director::shared().getFrameCount();
            if (d.isKey) {
                e.kind = InputEvent::Kind::Key;
                e.key = d.key;
            } else {
                e.phase = d.phase;
                e.finger = d.touchId;
                e.point = d.location;
            }
            recording_.events.push_back(e);
        });
    nativeSide_.setMessageObserver([this](const std::string& json) { fingerprint_.addMessage(json); });
    sound_.setListener([this](const std::string& file, float gain) { fingerprint_.addSound(file, gain); });
}

RunRecorder::~RunRecorder() { detach(); }

void RunRecorder::detach() {
    // ProgramRun::play detaches before its session ends; the destructor's later call must then not
    // touch the dead references.
    if (detached_) return;
    detached_ = true;
    engine::EventDispatcher::shared().setDeliveryObserver(nullptr);
    nativeSide_.setMessageObserver(nullptr);
    sound_.setListener(nullptr);
}

void RunRecorder::clearRun() {
    recording_.events.clear();
    recording_.checks.clear();
    recording_.endFrame = 0;
}

// The check is recorded in any case. Comparing stops at the first mismatch, so divergence_ keeps
// naming the earliest frame.
void RunRecorder::addCheck(uint64_t frame) {
    const uint64_t value = fingerprint_.check();
    recording_.checks.emplace_back(frame, value);
    if (!expected_ || diverged()) return;
    const auto& checks = expected_->checks;
    while (nextExpected_ < checks.size() && checks[nextExpected_].first < frame) ++nextExpected_;
    // Expected checks of earlier frames were skipped above. With expected frames 60 and 120, a
    // first check at 120 passes over 60 and compares 120; a frame with no expected check is not
    // compared.
    if (nextExpected_ < checks.size() && checks[nextExpected_].first == frame) {
        if (checks[nextExpected_].second != value)
            divergence_ = "frame " + std::to_string(frame) + ": the game is not the recorded one (check " +
                          hex16(value) + ", recorded " + hex16(checks[nextExpected_].second) + ")";
        ++nextExpected_;
    }
}

void RunRecorder::afterFrame(uint64_t frame) {
    // Frame 0 would pass the modulo test, so it is excluded by hand.
    if (frame > 0 && frame % kCheckEvery == 0) addCheck(frame);
}

void RunRecorder::finish(uint64_t frame) {
    // A run ending on a frame already checked gets no second entry for it.
    if (recording_.checks.empty() || recording_.checks.back().first != frame) addCheck(frame);
    recording_.endFrame = frame;
}

void captureDataFiles(InputRecording& recording) {
    recording.files.clear();
    const std::string dir = engine::FileUtils::shared().getWritablePath();
    for (const char* name : kDataFiles) {
        std::ifstream in(dir + name, std::ios::binary);
        // A missing file gets no entry, which restoreDataFiles turns back into a missing file.
        if (!in) continue;
        recording.files.emplace_back(name, std::string(std::istreambuf_iterator<char>(in), {}));
    }
}

bool restoreDataFiles(const InputRecording& recording, std::string& error) {
    auto& files = engine::FileUtils::shared();
    const std::string dir = files.getWritablePath();
    // Both files go first, so one that the recording lacks does not linger from an earlier run.
    // The error code is ignored because the file may not exist.
    for (const char* name : kDataFiles) {
        std::error_code ec;
        std::filesystem::remove(dir + name, ec);
    }
    for (const auto& [name, bytes] : recording.files) {
        if (!files.writeStringAtomically(bytes, dir + name)) {
            error = "cannot write " + dir + name;
            return false;
        }
    }
    // The store may have read the folder already; it reads the recorded settings now.
    engine::SettingsStore::shared().reload();
    return true;
}

}  // namespace numora
