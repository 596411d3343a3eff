/*
 * Checks the text form of a recorded run: what write produces, parse must read back unchanged, and
 * what parse cannot accept it must refuse with a short, printable reason. One sample recording,
 * filled with values that are easy to lose in text, feeds the round trips, and small hand-written
 * texts feed the refusals. A text opens with its format line and closes with an end line; between
 * them the frames of events and checks may not go backwards or lie too far apart.
 */
#include "drive/InputRecording.h"

#include <gtest/gtest.h>

namespace {

using numora::InputEvent;
using numora::InputRecording;

// Builds a recording whose events and checks are in frame order, as parse demands. Tests change
// single fields of it, so a failure points at the field they changed.
InputRecording sample() {
    InputRecording r;
    r.program = "0.1.0";
    // The largest 64-bit unsigned value, which a signed integer or a double could not hold
    // exactly.
    r.seed = 18446744073709551615ull;
    r.windowWidth = 540;
    r.windowHeight = 960;
    // The length is given because the bytes include a null: without it the string would end after
    // 8 bytes instead of 10. The null, the newline and 0xff show that contents are kept as bytes,
    // and the second file that an empty one is kept too.
    r.files = {{"settings.json", std::string("{\"a\":1}\n\0\xff", 10)}, {"savedata.json", ""}};
    InputEvent down;
    down.frame = 3;
    down.finger = 7;
    // Neither value is exact in binary, so the text needs enough digits to give the same float
    // again.
    down.point = engine::Vec2(160.123456f, 0.1f);
    InputEvent up = down;
    up.frame = 5;
    up.phase = engine::TouchPhase::ENDED;
    InputEvent key;
    key.frame = 61;
    key.kind = InputEvent::Kind::Key;
    key.key = engine::KeyCode::BACK;
    r.events = {down, up, key};
    // The check at 60 falls between the events at 5 and 61, so writing has to merge the two lists.
    // The first hash begins with a zero digit, which must be written, since a check takes 16
    // digits.
    r.checks = {{60, 0x0123456789abcdefull}, {120, 0xfedcba9876543210ull}};
    r.endFrame = 120;
    return r;
}

TEST(InputRecording, ReadsBackWhatItWritesExactly) {
    const InputRecording r = sample();
    const std::string text = r.write();
    InputRecording back;
    std::string error;
    ASSERT_TRUE(back.parse(text, error)) << error;
    EXPECT_EQ(back.program, r.program);
    EXPECT_EQ(back.seed, r.seed);
    EXPECT_EQ(back.windowWidth, 540);
    EXPECT_EQ(back.windowHeight, 960);
    EXPECT_EQ(back.files, r.files);
    EXPECT_EQ(back.events, r.events);  // points to the last bit
    EXPECT_EQ(back.checks, r.checks);
    EXPECT_EQ(back.endFrame, 120u);
    // Writing the parsed copy gives the same text, so a field that was dropped or reformatted on
    // the way would show here.
    EXPECT_EQ(back.write(), text);
    // Checks sit between the events of their frames, so the file reads as the run went.
    EXPECT_LT(text.find("check 60"), text.find("key 61 back"));
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("numora-recording 1\n", 0), 0u);
}

TEST(InputRecording, RefusesWhatItCannotReplay) {
    const std::string good = sample().write();
    struct Case {
        std::string text;
        std::string says;
    };
    // Most texts are complete but for one mistake, so the error must be about that mistake. Gaps
    // are measured from the latest event or check: a check at 60 and an end at 3661 are 3601
    // frames apart, one too many.
    const Case cases[] = {
        {"", "not a numora recording"},
        {"hello\n", "not a numora recording"},
        {"numora-recording 2\nend 1\n", "format 2"},
        {"numora-recording 1\nseed 1\n", "cut short"},
        {"numora-recording 1\ntouch 5 began 1 1 1\ntouch 4 ended 1 1 1\nend 9\n", "comes after"},
        {"numora-recording 1\ntouch 5 pressed 1 1 1\nend 9\n", "phase"},
        {"numora-recording 1\ntouch 5 began 1 nan 1\nend 9\n", "two numbers"},
        {"numora-recording 1\nfile settings.json 0g\nend 9\n", "hexadecimal"},
        {"numora-recording 1\nfile savedata.json 00\nfile savedata.json 01\nend 9\n", "a second time"},
        {"numora-recording 1\nkey 5 none\nend 9\n", "key \"none\""},
        {"numora-recording 1\ncheck 5 123\nend 9\n", "16 hex"},
        {"numora-recording 1\nwindow 10x10\nend 9\n", "window"},
        {"numora-recording 1\nend 9\nkey 10 back\n", "after the end"},
        {good.substr(0, good.find("end 120")), "cut short"},
        // A small file that would play for ever.
        {"numora-recording 1\nend 18446744073709551615\n", "more than 3600 frames after frame 0"},
        {"numora-recording 1\ncheck 60 0123456789abcdef\nend 3661\n", "more than 3600 frames after frame 60"},
        {"numora-recording 1\ntouch 10 began 1 1 1\ncheck 18446744073709551615 0123456789abcdef\nend "
         "18446744073709551615\n",
         "after frame 10"},
    };
    for (const Case& c : cases) {
        InputRecording r;
        std::string error;
        EXPECT_FALSE(r.parse(c.text, error)) << c.text;
        // Only a telling part of the message is compared, so its other wording may change.
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << " -> " << error;
    }
}

}  // namespace

// "none" is no key: the program never records it, so it is not one a recording may name.
TEST(InputRecording, AKeyMustBeOneTheProgramRecords) {
    numora::InputRecording r;
    std::string error;
    EXPECT_FALSE(r.parse("numora-recording 1\nkey 5 none\nend 9\n", error));
    EXPECT_EQ(error.rfind("line 2: key \"none\"", 0), 0u) << error;
    EXPECT_TRUE(r.parse("numora-recording 1\nkey 5 other\nend 9\n", error)) << error;
}

namespace {

TEST(InputRecording, TheWindowSizesTheProgramAcceptsReadBack) {
    // 64 and 8192 are each tried as width and as height, so a limit applied to one side only would
    // be caught.
    for (const auto& [width, height] : {std::pair{64, 64}, std::pair{64, 8192}, std::pair{8192, 64}}) {
        InputRecording r = sample();
        r.windowWidth = width;
        r.windowHeight = height;
        InputRecording back;
        std::string error;
        ASSERT_TRUE(back.parse(r.write(), error)) << width << "x" << height << ": " << error;
        EXPECT_EQ(back.windowWidth, width);
        EXPECT_EQ(back.windowHeight, height);
    }
}

TEST(InputRecording, OnlyTheFilesARunStartsFromMayComeFromARecording) {
    // A recording writes these into the data folder: nothing else, neither the folder's lock nor
    // the leaderboard, and never a path.
    const char* refused[] = {"numora.lock", "leaderboard.json", "../settings.json",
                             "/etc/passwd", "exports",          "settings.json.damaged-20260101-000000"};
    for (const char* name : refused) {
        InputRecording r;
        std::string error;
        // The contents "00" are valid hexadecimal, which leaves the name as the only reason to
        // refuse.
        EXPECT_FALSE(r.parse(std::string("numora-recording 1\nfile ") + name + " 00\nend 9\n", error))
            << name;
        EXPECT_NE(error.find("is not one a recording keeps (settings.json, savedata.json)"),
                  std::string::npos)
            << error;
    }
    InputRecording r;
    std::string error;
    // Contents are pairs of hex digits: 7b7d is the two bytes "{}". A name with nothing after it
    // is an empty file, not a mistake.
    ASSERT_TRUE(r.parse("numora-recording 1\nfile settings.json 7b7d\nfile savedata.json\nend 9\n", error))
        << error;
    ASSERT_EQ(r.files.size(), 2u);
    EXPECT_EQ(r.files[0], (std::pair<std::string, std::string>{"settings.json", "{}"}));
    EXPECT_EQ(r.files[1], (std::pair<std::string, std::string>{"savedata.json", ""}));
}

TEST(InputRecording, ARecordingWithoutAProgramReadsBack) {
    InputRecording r = sample();
    r.program.clear();
    InputRecording back;
    std::string error;
    ASSERT_TRUE(back.parse(r.write(), error)) << error;
    EXPECT_EQ(back.program, "");
    EXPECT_EQ(back.events, r.events);
    // What earlier versions wrote for an unknown program reads too.
    ASSERT_TRUE(back.parse("numora-recording 1\nprogram \nseed 4\nend 9\n", error)) << error;
    EXPECT_EQ(back.program, "");
    EXPECT_EQ(back.seed, 4u);
}

TEST(InputRecording, FramesUpToAMinuteApartRead) {
    InputRecording r;
    std::string error;
    // Each gap is exactly the 3600 frames allowed: 0 to 3600, 3600 to 7200 and 7200 to 10800.
    ASSERT_TRUE(r.parse("numora-recording 1\nkey 3600 back\ncheck 7200 0123456789abcdef\nend 10800\n", error))
        << error;
    EXPECT_EQ(r.endFrame, 10800u);
}

TEST(InputRecording, OutsideTextInItsErrorsIsQuotedAndShort) {
    // Control bytes and a megabyte of text are placed where an error would repeat them: as an
    // unknown line, a key name and a window size.
    const std::string hostile[] = {
        "numora-recording 1\n\x1b]0;owned\x07 \nend 9\n",
        "numora-recording 1\nkey 5 " + std::string(1 << 20, 'A') + "\nend 9\n",
        "numora-recording 1\nwindow \x1b[2J\nend 9\n",
        "numora-recording 1\n" + std::string(1 << 20, 'x') + "\n",
    };
    for (const std::string& text : hostile) {
        InputRecording r;
        std::string error;
        ASSERT_FALSE(r.parse(text, error));
        EXPECT_EQ(error.find('\x1b'), std::string::npos) << error;
        EXPECT_EQ(error.find('\x07'), std::string::npos) << error;
        // The limit covers the whole message, so a word of 1048576 letters has to be cut, not just
        // quoted.
        EXPECT_LT(error.size(), 200u) << error.substr(0, 200);
        EXPECT_NE(error.find('"'), std::string::npos) << error;
    }
}

}  // namespace
