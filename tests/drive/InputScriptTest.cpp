/*
 * Checks how a text script becomes settings, a starting board with its scores, and an ordered list
 * of commands, and how mistakes are reported. The first tests give text straight to parse; the
 * later ones go through load, which reads a file or a pipe, limits its size and then parses it.
 * Errors name the line or the path at fault, and text taken from outside is quoted and shortened
 * before it is repeated.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "drive/InputScript.h"
#include "support/TempDir.h"

using numora::InputScript;

TEST(InputScript, ReadsEveryCommandInOrderAndTheBoardBottomRowFirst) {
    const std::string text =
        "# a comment line\n"
        "set qv_tutorialAlreadyShown true\n"
        "set qv_match_count 4\n"
        "set qv_interstitialFrequency 2.5\n"
        "board 1 2 3 4 5\n"
        "board 6 7 8 9 10\n"
        "board 1 1 1 1 1\n"
        "board 2 2 2 2 2\n"
        "board 3 3 3 3 11   # the bottom row\n"
        "score 1234\n"
        "best 99999\n"
        "\n"
        "wait 1.5\n"
        "tap 160 240.5\n"
        "cell 4 0\n"
        "button share-victory\n"
        "shot out/victory.png\n";
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.parse(text, error)) << error;

    ASSERT_TRUE(script.hasBoard());
    // Row 0 is the bottom of the board, so the last board line in the text comes first here and
    // the first line ends up at index 4.
    EXPECT_EQ(script.board()[0], (std::vector<int>{3, 3, 3, 3, 11}));
    EXPECT_EQ(script.board()[4], (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(script.score(), 1234);
    EXPECT_EQ(script.best(), 99999);

    ASSERT_EQ(script.settings().size(), 3u);
    // The type of a setting follows from how its value is spelled: true is a Bool, 4 an Int, and
    // 2.5 a Float.
    EXPECT_EQ(script.settings()[0].type, InputScript::Setting::Type::Bool);
    EXPECT_TRUE(script.settings()[0].boolValue);
    EXPECT_EQ(script.settings()[1].type, InputScript::Setting::Type::Int);
    EXPECT_EQ(script.settings()[1].intValue, 4);
    EXPECT_EQ(script.settings()[2].type, InputScript::Setting::Type::Float);
    EXPECT_FLOAT_EQ(script.settings()[2].floatValue, 2.5f);

    const auto& c = script.commands();
    // Settings, board, score and best are kept apart, so only wait, tap, cell, button and shot are
    // counted.
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c[0].kind, InputScript::Kind::Wait);
    EXPECT_DOUBLE_EQ(c[0].seconds, 1.5);
    EXPECT_EQ(c[0].line, 13);
    EXPECT_EQ(c[1].kind, InputScript::Kind::Tap);
    EXPECT_FLOAT_EQ(c[1].x, 160.0f);
    EXPECT_FLOAT_EQ(c[1].y, 240.5f);
    EXPECT_EQ(c[2].kind, InputScript::Kind::Cell);
    // A cell reuses the fields of a tap, with the column in x.
    EXPECT_FLOAT_EQ(c[2].x, 4.0f);
    EXPECT_EQ(c[3].kind, InputScript::Kind::Button);
    EXPECT_EQ(c[3].text, "share-victory");
    EXPECT_EQ(c[4].kind, InputScript::Kind::Shot);
    EXPECT_EQ(c[4].text, "out/victory.png");
}

TEST(InputScript, MistakesNameTheirLine) {
    struct Case {
        std::string text;
        std::string error;
    };
    // Columns run from 0 to 4, so "cell 5 0" is just outside. A board with too few or too many
    // rows is a mistake of the whole script, so its error names no line. 1e39 is finite as a
    // double but beyond the range of a float, and is refused like inf.
    const Case cases[] = {
        {"wait\n", "line 1: wait wants seconds"},
        {"wait -1\n", "line 1: wait wants seconds"},
        {"wait 1\nwait soon\n", "line 2: wait wants seconds"},
        {"tap 10\n", "line 1: tap wants two numbers"},
        {"cell 5 0\n", "line 1: cell wants a column and a row"},
        {"cell 1.5 0\n", "line 1: cell wants a column and a row"},
        {"button start\n", "line 1: button wants one of the button names"},
        {"shot\n", "line 1: shot wants a file name"},
        {"jump 3\n", "line 1: unknown command \"jump\""},
        {"set qv_x maybe\n", "line 1: set wants true, false or a finite number"},
        {"board 1 2 3\n", "line 1: board wants five numbers"},
        {"board 1 2 3 4 0\n", "line 1: board numbers are whole numbers"},
        {"board 1 2 3 4 5\nboard 1 2 3 4 5\n", "the board needs five lines"},
        {"score -4\n", "line 1: score wants a whole number"},
        {"best x\n", "line 1: best wants a whole number"},
        // Values nothing downstream can use: a NaN wait compares false both ways, and a
        // non-finite setting would be written into settings.json as a number its reader refuses.
        {"wait nan\n", "line 1: wait wants seconds"},
        {"wait inf\n", "line 1: wait wants seconds"},
        {"set qv_x inf\n", "line 1: set wants true, false or a finite number, got \"inf\""},
        {"set qv_x nan\n", "line 1: set wants true, false or a finite number, got \"nan\""},
        {"wait 1\nset qv_x 1e39\n", "line 2: set wants true, false or a finite number, got \"1e39\""},
        {"set qv_x -1e39\n", "line 1: set wants true, false or a finite number"},
        {"tap inf 10\n", "line 1: tap wants two numbers, both finite"},
        {"tap 10 nan\n", "line 1: tap wants two numbers, both finite"},
        {"tap 1e39 10\n", "line 1: tap wants two numbers, both finite"},
        {"cell nan 0\n", "line 1: cell wants two numbers, both finite"},
    };
    for (const Case& c : cases) {
        InputScript script;
        std::string error;
        EXPECT_FALSE(script.parse(c.text, error)) << c.text;
        // Only the start is compared, so a message may go on, for instance with the text it got.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave: " << error;
    }
}

TEST(InputScript, AnEmptyScriptHasNothingToDo) {
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.parse("# nothing\n\n", error));
    EXPECT_FALSE(script.hasBoard());
    // -1 stands for a best score that was not given; a script cannot set it itself, as best takes
    // whole numbers and refuses a minus sign in score's way of reading.
    EXPECT_EQ(script.best(), -1);
    EXPECT_TRUE(script.commands().empty());
}

TEST(InputScript, TheLargestFiniteValuesStillRead) {
    InputScript script;
    std::string error;
    // 3.4e38 lies just under the largest float, about 3.403e38, so this is the near side of the
    // limit that 1e39 crosses.
    ASSERT_TRUE(script.parse("set qv_x 3.4e38\nset qv_y -0.5\nwait 3600\ntap -1e30 1e30\n", error)) << error;
    EXPECT_FLOAT_EQ(script.settings()[0].floatValue, 3.4e38f);
    EXPECT_FLOAT_EQ(script.settings()[1].floatValue, -0.5f);
    EXPECT_DOUBLE_EQ(script.commands()[0].seconds, 3600.0);
}

// A script may hold anything; what an error repeats of it reaches the terminal quoted and cut.
TEST(InputScript, AnErrorQuotesWhatItRepeats) {
    InputScript script;
    std::string error;
    ASSERT_FALSE(script.parse("\x1b]0;owned\x07\x1b[2J 1\n", error));
    // The command is the first word, so the 1 after the space is not repeated. Each control byte
    // comes out as four plain characters, such as \x1b, and cannot act on the terminal.
    EXPECT_EQ(error, "line 1: unknown command \"\\x1b]0;owned\\x07\\x1b[2J\"");

    // 1 << 20 is 1048576 bytes. The message keeps the start of the word and states its full size,
    // so the reader knows that it was cut.
    const std::string huge(1 << 20, 'x');
    ASSERT_FALSE(script.parse("wait 1\n" + huge + "\n", error));
    EXPECT_EQ(error.rfind("line 2: unknown command \"xxx", 0), 0u) << error.substr(0, 200);
    EXPECT_LT(error.size(), 200u);
    EXPECT_NE(error.find("(1048576 bytes)"), std::string::npos) << error;

    // The value of a setting is quoted in the same way as an unknown command.
    ASSERT_FALSE(script.parse("set k \x1b[31mred\n", error));
    EXPECT_EQ(error.find('\x1b'), std::string::npos) << error;
}

class InputScriptFile : public ::testing::Test {
  protected:
    // Writes a file into the test's folder and returns its path. The stream is a temporary,
    // destroyed at the end of its statement, so the text is on disk before the path is used. The
    // name is joined on as it is, which relies on dir.path() ending in a separator.
    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(dir.path() + name, std::ios::binary) << text;
        return dir.path() + name;
    }
    testsupport::TempDir dir;
};

TEST_F(InputScriptFile, AFileIsReadAndParsed) {
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.load(write("ok.txt", "wait 0.5\nbutton new-game\n"), error)) << error;
    ASSERT_EQ(script.commands().size(), 2u);
    EXPECT_EQ(script.commands()[1].text, "new-game");

    const std::string bad = write("bad.txt", "wait 1\njump\n");
    ASSERT_FALSE(script.load(bad, error));
    // load puts the quoted path in front of the message from parse, whose line number is kept.
    EXPECT_EQ(error, "\"" + bad + "\": line 2: unknown command \"jump\"");
}

// A pipe is a script too (a generated script needs no file), read in full.
TEST_F(InputScriptFile, AScriptMayComeFromAPipe) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string text = "set qv_tutorialAlreadyShown true\nwait 1\ncell 2 2\n";
    // The text is far smaller than a pipe's buffer, so it can be written whole before anyone
    // reads. The write end is then closed, as the reader would otherwise wait for more instead of
    // seeing the end.
    ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fds[1]);
    InputScript script;
    std::string error;
    // The result is kept so that the read end is closed before ASSERT_TRUE can leave the test.
    const bool ok = script.load("/dev/fd/" + std::to_string(fds[0]), error);
    ::close(fds[0]);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(script.commands().size(), 2u);
    EXPECT_EQ(script.settings().size(), 1u);
}

TEST_F(InputScriptFile, WhatIsNoScriptIsRefusedInOneLine) {
    // One byte past the limit, as a sparse file (no 64 MiB written to the disk).
    const std::string large = write("large.txt", "");
    // truncate also lengthens a file, and the added part reads as zeros.
    ASSERT_EQ(::truncate(large.c_str(), static_cast<off_t>(InputScript::kMaxBytes + 1)), 0);
    struct Case {
        std::string path;
        std::string error;
    };
    // A device such as /dev/zero has no useful size to ask for, so the limit has to hold while
    // reading as well. The last path names no existing file and carries an escape byte, which must
    // come out quoted.
    const Case cases[] = {
        {large, "the script \"" + large + "\" is larger than 64 MiB"},
        // An endless stream: at most the limit is read, then it stops.
        {"/dev/zero", "the script \"/dev/zero\" is larger than 64 MiB"},
        {dir.path() + "missing.txt",
         "cannot read the script \"" + dir.path() + "missing.txt\": No such file"},
        {dir.path(), "the script \"" + dir.path() + "\" is a folder"},
        {dir.path() + "\x1b[2Jname", "cannot read the script \"" + dir.path() + "\\x1b[2Jname\""},
    };
    for (const Case& c : cases) {
        InputScript script;
        std::string error;
        EXPECT_FALSE(script.load(c.path, error)) << c.path;
        // Comparing the start lets "No such file" match the system's longer "No such file or
        // directory".
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.path << " gave: " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST_F(InputScriptFile, AFileAtTheLimitIsRead) {
    // Exactly the limit is still a script (here one long comment).
    const std::string full = dir.path() + "full.txt";
    {
        // The leading # makes the whole text one comment, with no newline at its end. Together
        // with the file one byte larger that is refused above, this fixes the limit as inclusive.
        std::string text(InputScript::kMaxBytes, 'x');
        text[0] = '#';
        std::ofstream(full, std::ios::binary) << text;
    }
    InputScript script;
    std::string error;
    EXPECT_TRUE(script.load(full, error)) << error;
}
