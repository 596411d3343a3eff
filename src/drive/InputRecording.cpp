/*
 * Turns a recorded run into text and back. write() prints the header lines, then merges events and
 * checks, each list already in frame order, into one rising sequence closed by the end line.
 * parse() goes line by line, stops at the first line that breaks a rule, and carries the last
 * frame seen from line to line, so that order and spacing hold across touches, keys, checks and
 * the end alike. The helpers above them convert whole words or fail.
 */
#include "drive/InputRecording.h"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "drive/TerminalText.h"

namespace numora {

namespace {

constexpr const char* kMagic = "numora-recording";

// write() indexes these two lists with the enum's value and parse() casts the index back, so their
// order must follow engine::TouchPhase and engine::KeyCode.
const char* const kPhaseNames[] = {"began", "moved", "ended", "cancelled"};
const char* const kKeyNames[] = {"none", "back", "backspace", "enter", "space", "other"};

// The match is exact, so a name with a folder in front, such as "../settings.json", is refused.
bool isRecordedFileName(const std::string& name) {
    for (const char* allowed : kRecordedFiles) {
        if (name == allowed) return true;
    }
    return false;
}

std::string toHex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // The byte must be unsigned: a negative char shifted right would index before the digits. 0xAB
    // gives digits[10] and digits[11], "ab".
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// Upper case is read too, though toHex() writes lower case. -1 marks a character that is no hex
// digit.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Two digits make one byte, "4a" giving 4 * 16 + 10 = 74, so an odd length is refused. After a bad
// digit `bytes` holds what was decoded before it; use it only when this returns true.
bool fromHex(const std::string& hex, std::string& bytes) {
    if (hex.size() % 2 != 0) return false;
    bytes.clear();
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = hexDigit(hex[i]), lo = hexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes.push_back(static_cast<char>(hi * 16 + lo));
    }
    return true;
}

// The word must be used up to its last character: "12x" stops at the x and fails, as do an empty
// word and a value too large for T. With an unsigned T a minus sign fails as well.
template <typename T>
bool number(const std::string& text, T& out, int base = 10) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return ec == std::errc() && end == text.data() + text.size();
}

bool decimal(const std::string& text, float& out) {
    // With no text strtof stops where it began, which is also the end, so the test below would
    // accept an empty word.
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    // A value too large for a float comes back from strtof as infinity, which isfinite refuses
    // along with "inf" and "nan".
    return end == text.c_str() + text.size() && std::isfinite(out);
}

// "%.9g" is enough digits for any float to read back as the same float.
std::string floatText(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

// N comes from the array itself, so a longer list needs no count changed here. -1 when the word is
// not in it.
template <std::size_t N>
int indexOf(const char* const (&names)[N], const std::string& word) {
    for (std::size_t i = 0; i < N; ++i) {
        if (word == names[i]) return static_cast<int>(i);
    }
    return -1;
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

}  // namespace

// Relies on `events` and `checks` each being in frame order already; nothing is sorted here.
std::string InputRecording::write() const {
    std::ostringstream out;
    out << kMagic << ' ' << kFormatVersion << '\n';
    // An unknown program is no line at all (a bare "program" line reads back as unknown too).
    if (!program.empty()) out << "program " << program << '\n';
    out << "seed " << seed << '\n';
    out << "window " << windowWidth << 'x' << windowHeight << '\n';
    // An empty file leaves nothing after its name, which parse() accepts as a two-word line.
    for (const auto& [name, bytes] : files) out << "file " << name << ' ' << toHex(bytes) << '\n';
    // Events and checks interleaved in frame order, so the file reads as the run went.
    std::size_t c = 0;
    // `c` lives outside the lambda, so each call goes on where the last one stopped and a check is
    // written once.
    auto writeChecksUpTo = [&](uint64_t frame) {
        for (; c < checks.size() && checks[c].first <= frame; ++c) {
            char hash[17];
            // Padded with zeros because parse() wants exactly 16 digits; the buffer's 17th place
            // is the terminator.
            std::snprintf(hash, sizeof hash, "%016" PRIx64, checks[c].second);
            out << "check " << checks[c].first << ' ' << hash << '\n';
        }
    };
    for (const InputEvent& e : events) {
        // A check covers its whole frame, so it goes after that frame's events: with touches in
        // frames 60 and 61, the check of frame 60 is written between them.
        writeChecksUpTo(e.frame - 1);
        if (e.kind == InputEvent::Kind::Touch) {
            out << "touch " << e.frame << ' ' << kPhaseNames[static_cast<int>(e.phase)] << ' ' << e.finger
                << ' ' << floatText(e.point.x) << ' ' << floatText(e.point.y) << '\n';
        } else {
            out << "key " << e.frame << ' ' << kKeyNames[static_cast<int>(e.key)] << '\n';
        }
    }
    // The checks after the last event, or all of them when there were no events, still come before
    // the end line.
    writeChecksUpTo(UINT64_MAX);
    out << "end " << endFrame << '\n';
    return out.str();
}

// Starts from a default recording, so nothing of an earlier parse remains. On failure the fields
// keep what the lines before the bad one set, so the result counts only when this returns true.
bool InputRecording::parse(const std::string& text, std::string& error) {
    *this = InputRecording();
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    bool sawMagic = false, sawEnd = false;
    uint64_t lastFrame = 0;
    // Returns false so that a caller can report and leave in one statement; `lineNumber` is read
    // at the time of the call.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        // Cut before the line is split, so a comment may follow an item, and a line with only a
        // comment counts as blank.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        const std::vector<std::string> w = words(line);
        if (w.empty()) continue;
        if (!sawMagic) {
            int version = 0;
            // A malformed first line and a well-formed one with another version get different
            // messages: "numora-recording 2" reaches the second.
            if (w[0] != kMagic || w.size() != 2 || !number(w[1], version))
                return fail("not a numora recording (it starts with \"numora-recording 1\")");
            if (version != kFormatVersion)
                return fail("recording format " + std::to_string(version) + "; this program reads format " +
                            std::to_string(kFormatVersion));
            sawMagic = true;
            continue;
        }
        // Blank and comment lines have been skipped by now, so they may still follow the end line.
        if (sawEnd) return fail(quotedForTerminal(w[0]) + " after the end line");
        const std::string& what = w[0];
        auto frameAt = [&](std::size_t i, uint64_t& frame) {
            // Frames count from 1; frame 0 is the launch, when no input is delivered.
            if (!number(w[i], frame) || frame < 1)
                return fail("frame " + quotedForTerminal(w[i]) + " is not a frame number");
            // Equal frames pass, since one frame may hold several events and a check. This test
            // also keeps the subtraction below from wrapping around.
            if (frame < lastFrame)
                return fail("frame " + w[i] + " comes after frame " + std::to_string(lastFrame));
            // A run with a check every second never leaves such a gap; a wider one would make a
            // replay of a small file play on for as long as the frame number says.
            if (frame - lastFrame > kMaxFrameGap)
                return fail("frame " + w[i] + " is more than " + std::to_string(kMaxFrameGap) +
                            " frames after frame " + std::to_string(lastFrame));
            // Moved on only once the frame is accepted. As the first frame line, 3600 passes and
            // 3601 is refused.
            lastFrame = frame;
            return true;
        };
        if (what == "program" && w.size() <= 2) {
            // A bare "program": the recording does not say which program made it.
            program = w.size() == 2 ? w[1] : std::string();
        } else if (what == "seed" && w.size() == 2) {
            if (!number(w[1], seed))
                return fail("seed " + quotedForTerminal(w[1]) + " is not a whole number");
        } else if (what == "window" && w.size() == 2) {
            // "540x960" splits at index 3 into 540 and 960. The tests run left to right, so the
            // sizes are compared only after both numbers were read.
            const auto x = w[1].find('x');
            if (x == std::string::npos || !number(w[1].substr(0, x), windowWidth) ||
                !number(w[1].substr(x + 1), windowHeight) || windowWidth < 64 || windowHeight < 64 ||
                windowWidth > 8192 || windowHeight > 8192)
                return fail("window " + quotedForTerminal(w[1]) + " is not WIDTHxHEIGHT (64 to 8192)");
        } else if (what == "file" && (w.size() == 2 || w.size() == 3)) {
            // Only the files a run starts from: anything else (the folder's lock, the leaderboard,
            // a path) is not the recording's to write.
            if (!isRecordedFileName(w[1]))
                return fail("file " + quotedForTerminal(w[1]) + " is not one a recording keeps (" +
                            kRecordedFiles[0] + ", " + kRecordedFiles[1] + ")");
            // The list is short, at most one entry for each name allowed, so a plain search will
            // do.
            for (const auto& [name, bytes] : files) {
                if (name == w[1]) return fail("file " + name + " a second time");
            }
            std::string bytes;
            if (w.size() == 3 && !fromHex(w[2], bytes)) return fail("file " + w[1] + " is not hexadecimal");
            files.emplace_back(w[1], std::move(bytes));
        } else if (what == "touch" && w.size() == 6) {
            InputEvent e;
            // frameAt() has already put its message in `error`.
            if (!frameAt(1, e.frame)) return false;
            const int phase = indexOf(kPhaseNames, w[2]);
            if (phase < 0)
                return fail("touch phase " + quotedForTerminal(w[2]) + " (began, moved, ended, cancelled)");
            e.phase = static_cast<engine::TouchPhase>(phase);
            if (!number(w[3], e.finger))
                return fail("finger " + quotedForTerminal(w[3]) + " is not a whole number");
            if (!decimal(w[4], e.point.x) || !decimal(w[5], e.point.y))
                return fail("touch point " + quotedForTerminal(w[4] + " " + w[5]) + " is not two numbers");
            events.push_back(e);
        } else if (what == "key" && w.size() == 3) {
            InputEvent e;
            e.kind = InputEvent::Kind::Key;
            if (!frameAt(1, e.frame)) return false;
            // "none" is no key released: the recorder never writes it.
            const int key = indexOf(kKeyNames, w[2]);
            // Covers two cases: -1 for a word not in the list and 0 for "none".
            if (key <= 0)
                return fail("key " + quotedForTerminal(w[2]) + " (back, backspace, enter, space, other)");
            e.key = static_cast<engine::KeyCode>(key);
            events.push_back(e);
        } else if (what == "check" && w.size() == 3) {
            uint64_t frame = 0, hash = 0;
            if (!frameAt(1, frame)) return false;
            // Sixteen hex digits fill 64 bits exactly, so a hash of the right length cannot
            // overflow.
            if (w[2].size() != 16 || !number(w[2], hash, 16))
                return fail("check " + quotedForTerminal(w[2]) + " is not 16 hex digits");
            checks.emplace_back(frame, hash);
        } else if (what == "end" && w.size() == 2) {
            // The end obeys the same order and gap as events, so it may share the last event's
            // frame but not come before it.
            if (!frameAt(1, endFrame)) return false;
            sawEnd = true;
        } else {
            return fail(quotedForTerminal(line) + " is not a recording line");
        }
    }
    // A text of only blank lines and comments ends up here as well.
    if (!sawMagic) return fail("empty: not a numora recording");
    if (!sawEnd) return fail("no end line: the recording was cut short");
    return true;
}

}  // namespace numora
