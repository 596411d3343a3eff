/*
 * Hooks into the event dispatcher, the native side and the sound tap, and turns what they report
 * into a recording or a comparison. Messages and sounds go straight into the fingerprint, while
 * input events are stored with their frame. After each frame the driver call decides whether a
 * check is due; its value is then appended to the recording or compared with the expected run.
 * finish() comes last, as it adds the closing check and the end frame.
 */
#include "drive/RunRecorder.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <iterator>

#include "bridge/DesktopNativeSide.h"
#include "drive/SoundTap.h"
#include "engine/scene/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/SettingsStore.h"

namespace numora {

namespace {

// Sixteen zero-padded digits and the terminator fill the 17 bytes: 255 gives 00000000000000ff.
std::string hex16(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016" PRIx64, v);
    return buf;
}

}  // namespace

RunRecorder::RunRecorder(DesktopNativeSide& nativeSide, SoundTap& sound)
    : nativeSide_(nativeSide), sound_(sound) {
    // The three callbacks hold a bare `this`, so they must be cleared before the recorder goes;
    // detach() does that.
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
            // Tested at each delivery, not at construction, because setExpected() is called on a
            // recorder that is already listening.
            if (!expected_) recording_.events.push_back(e);
        });
    nativeSide_.setMessageObserver([this](const std::string& json) { fingerprint_.addMessage(json); });
    sound_.setListener([this](const std::string& file, float gain) { fingerprint_.addSound(file, gain); });
}

RunRecorder::~RunRecorder() { detach(); }

void RunRecorder::detach() {
    if (detached_) return;
    detached_ = true;
    engine::EventDispatcher::shared().setDeliveryObserver(nullptr);
    nativeSide_.setMessageObserver(nullptr);
    sound_.setListener(nullptr);
}

// The fingerprint and the place in the expected run are kept, so later checks still depend on all
// that happened before the call.
void RunRecorder::clearRun() {
    recording_.events.clear();
    recording_.checks.clear();
    recording_.endFrame = 0;
    lastCheckFrame_ = 0;
    checksMade_ = 0;
}

void RunRecorder::addCheck(uint64_t frame) {
    const uint64_t value = fingerprint_.check();
    lastCheckFrame_ = frame;
    ++checksMade_;
    if (!expected_) {
        recording_.checks.emplace_back(frame, value);
        return;
    }
    const auto& checks = expected_->checks;
    while (nextExpected_ < checks.size() && checks[nextExpected_].first < frame) ++nextExpected_;
    // After a divergence the loop still steps past this frame's checks but compares none, so
    // divergence_ keeps the first difference and checksCompared_ stops there.
    for (; nextExpected_ < checks.size() && checks[nextExpected_].first == frame; ++nextExpected_) {
        if (diverged()) continue;
        ++checksCompared_;
        if (checks[nextExpected_].second != value)
            divergence_ = "frame " + std::to_string(frame) + ": the game is not the recorded one (check " +
                          hex16(value) + ", recorded " + hex16(checks[nextExpected_].second) + ")";
    }
}

void RunRecorder::afterFrame(uint64_t frame) {
    if (frame == 0) return;
    // A recording's checks are compared wherever they are, on the second or not.
    const bool expectedHere = expected_ && nextExpected_ < expected_->checks.size() &&
                              expected_->checks[nextExpected_].first == frame;
    // With expected checks at 60, 120 and 130, frame 130 is checked only through expectedHere,
    // since 130 is no multiple of 60.
    if (frame % kCheckEvery == 0 || expectedHere) addCheck(frame);
}

void RunRecorder::finish(uint64_t frame) {
    // A run ending at 120 already has that frame's check; one ending at 130 gets an extra one. The
    // count is tested too because lastCheckFrame_ starts at 0, which would make a run ending at
    // frame 0 look checked.
    if (checksMade_ == 0 || lastCheckFrame_ != frame) addCheck(frame);
    recording_.endFrame = frame;
}

void captureDataFiles(InputRecording& recording) {
    recording.files.clear();
    const std::string dir = engine::FileUtils::shared().getWritablePath();
    for (const char* name : kRecordedFiles) {
        std::string bytes;
        if (engine::FileUtils::shared().readFile(dir + name, bytes) != engine::FileUtils::ReadStatus::OK)
            continue;
        recording.files.emplace_back(name, std::move(bytes));
    }
}

bool restoreDataFiles(const InputRecording& recording, std::string& error) {
    // The parser lets no other name through; a recording built in code is held to it too, before
    // anything in the folder changes.
    for (const auto& entry : recording.files) {
        if (std::find(std::begin(kRecordedFiles), std::end(kRecordedFiles), entry.first) ==
            std::end(kRecordedFiles)) {
            error = "a recording does not restore " + entry.first;
            return false;
        }
    }
    auto& files = engine::FileUtils::shared();
    const std::string dir = files.getWritablePath();
    for (const char* name : kRecordedFiles) {
        // Passing an error code keeps remove() from throwing on a filesystem error; a file that is
        // not there is no error at all.
        std::error_code ec;
        std::filesystem::remove(dir + name, ec);
    }
    for (const auto& [name, bytes] : recording.files) {
        // A false from here comes after the old files were removed, unlike the one from the name
        // check above, which leaves the folder untouched.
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
