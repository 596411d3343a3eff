#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/scene/input/Touch.h"

namespace numora {

// One input event as the game received it: delivered at the start of frame `frame` (1 is the
// first frame after the launch). A touch carries its phase, finger and point in design points
// (origin bottom-left); a key is a key released.
// The data folder's files a recording may carry: the ones a run starts from.
inline constexpr const char* kRecordedFiles[] = {"settings.json", "savedata.json"};

struct InputEvent {
    enum class Kind { Touch, Key };
    uint64_t frame = 1;
    Kind kind = Kind::Touch;
    engine::TouchPhase phase = engine::TouchPhase::BEGAN;
    int finger = 0;
    engine::Vec2 point;
    engine::KeyCode key = engine::KeyCode::NONE;
    bool operator==(const InputEvent&) const = default;
};

// A recorded run: everything needed to play it again frame for frame, in one text file (a bug
// report is this one file). Version 1 of the format, one item a line, '#' starts a comment:
//
//   numora-recording 1        the format and its version (always the first line)
//   program 0.1.0             the version of the program that recorded it (no line, or a bare
//                             "program": unknown)
//   seed 1234                 the random seed of the run
//   window 540x960            the window (or offscreen surface) in pixels
//   file NAME HEX             a file of the data folder as it was at the start, its bytes in
//                             hexadecimal; absent: no such file. NAME is settings.json or
//                             savedata.json, each at most once: a replay writes no other file
//   touch F PHASE FINGER X Y  a touch delivered in frame F: began, moved, ended or cancelled,
//                             at X, Y in design points (written so they read back exactly)
//   key F NAME                a key released in frame F: back, backspace, enter, space, other
//   check F HASH              what the game had done by the end of frame F: 16 hex digits over
//                             the board, the score, the messages to the native side and the
//                             sounds (see RunFingerprint)
//   end F                     the run's last frame
//
// Events, checks and the end are in frame order, each at most kMaxFrameGap frames (a minute of
// game time) after the one before it (the first: after frame 0). The recorder keeps a check every
// 60 frames and one on the end frame, so its recordings stay far inside that; the gap bounds how
// long a replay of a file of a given size can play (a recording file is at most 64 MiB). A replay
// stops at the first check that differs and says so, naming the program versions, instead of
// playing on into a different game.
struct InputRecording {
    static constexpr int kFormatVersion = 1;
    static constexpr uint64_t kMaxFrameGap = 3600;

    std::string program;
    uint64_t seed = 0;
    int windowWidth = 405;
    int windowHeight = 720;
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes
    std::vector<InputEvent> events;
    std::vector<std::pair<uint64_t, uint64_t>> checks;  // frame, hash
    uint64_t endFrame = 0;

    std::string write() const;
    // False with "line N: why" in `error` when the text is not a recording this program reads.
    bool parse(const std::string& text, std::string& error);
};

}  // namespace numora
