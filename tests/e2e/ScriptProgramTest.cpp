// The program run with --script as a tool runs it: where it plays, what it refuses, what it says.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/ProgramRun.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

using e2e::ProgramRun;
using e2e::quoted;
using e2e::readFile;

// Scripts never wait on a terminal: the program's standard input is /dev/null.
ProgramRun runProgram(const std::vector<std::string>& args, const std::string& environment) {
    return e2e::runProgram(args, environment, NUMORA_PROGRAM, "", true);
}

void writeAll(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

int lineCount(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

constexpr const char* kBoardScript =
    "board 1 2 3 4 5\nboard 5 4 3 2 1\nboard 1 2 3 4 5\nboard 5 4 3 2 1\nboard 9 9 8 7 6\n"
    "score 10\nbest 5\nset qv_tutorialAlreadyShown true\nwait 0.5\n";

class ScriptProgram : public ::testing::Test {
  protected:
    // The player's own data folder, as the default one: $XDG_DATA_HOME/numora/.
    std::string home() const { return work.path() + "home/"; }
    std::string playerFolder() const { return home() + "numora/"; }
    std::string environment() const {
        return "XDG_DATA_HOME=" + quoted(home()) + " HOME=" + quoted(work.path());
    }
    testsupport::TempDir work;
};

// Without --data-dir a script plays in a scratch folder of its own: its board and settings never
// replace the player's saved game and records.
TEST_F(ScriptProgram, WithoutADataFolderItNeverTouchesThePlayers) {
    fs::create_directories(playerFolder());
    fs::permissions(home(), fs::perms::owner_all, fs::perm_options::replace);
    fs::permissions(playerFolder(), fs::perms::owner_all, fs::perm_options::replace);
    const std::string saved = "{\"player's\": \"saved game\"}";
    const std::string settings = "{\"qv_bestScore\": 777777}";
    writeAll(playerFolder() + "savedata.json", saved);
    writeAll(playerFolder() + "settings.json", settings);
    writeAll(work.path() + "board.txt", kBoardScript);

    const ProgramRun run = runProgram({"--headless", "--script", work.path() + "board.txt"}, environment());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readFile(playerFolder() + "savedata.json"), saved);
    EXPECT_EQ(readFile(playerFolder() + "settings.json"), settings);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(playerFolder())) names.push_back(entry.path().filename());
    EXPECT_EQ(names.size(), 2u) << "the script wrote into the player's folder";

    // Named with --data-dir, that folder is the one it plays in.
    const std::string chosen = work.path() + "chosen/";
    const ProgramRun there = runProgram(
        {"--headless", "--data-dir", chosen, "--script", work.path() + "board.txt"}, environment());
    ASSERT_EQ(there.status, 0) << there.output;
    EXPECT_NE(readFile(chosen + "savedata.json").find("cellsNumbers"), std::string::npos);
    EXPECT_EQ(readFile(playerFolder() + "savedata.json"), saved);
}

TEST_F(ScriptProgram, WhatCannotBePlayedEndsInOneLine) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    writeAll(work.path() + "long.txt", "wait 3600\nwait 3600\nwait 1\n");
    writeAll(work.path() + "escape.txt", "wait 1\n\x1b]0;title\x07\x1b[2J\n");
    writeAll(work.path() + "huge.txt", "wait 1\n" + std::string(1 << 20, 'w') + "\n");
    writeAll(work.path() + "inf.txt", "set qv_interstitialFrequency inf\n");
    const Case cases[] = {
        // An hour of game time is the most a script runs.
        {{"--headless", "--script", work.path() + "long.txt"},
         1,
         "numora: the script \"" + work.path() + "long.txt\" did not end within an hour of game time"},
        // An endless stream: read up to the limit, then refused.
        {{"--headless", "--script", "/dev/zero"},
         2,
         "numora: the script \"/dev/zero\" is larger than 64 MiB"},
        {{"--headless", "--script", work.path() + "escape.txt"},
         2,
         "line 2: unknown command \"\\x1b]0;title\\x07\\x1b[2J\""},
        {{"--headless", "--script", work.path() + "huge.txt"}, 2, "line 2: unknown command \"www"},
        {{"--headless", "--script", work.path() + "inf.txt"},
         2,
         "line 1: set wants true, false or a finite number, got \"inf\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const ProgramRun run = runProgram(c.args, environment());
        EXPECT_EQ(run.status, c.status) << run.output.substr(0, 300);
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output.substr(0, 300);
        EXPECT_EQ(lineCount(run.output), 1) << run.output.substr(0, 300);
        EXPECT_LT(run.output.size(), 400u);
        EXPECT_EQ(run.output.find('\x1b'), std::string::npos);
    }
}

// A script may come from a pipe: a generated script needs no file.
TEST_F(ScriptProgram, AScriptMayComeFromAPipe) {
    const std::string picture = work.path() + "menu.png";
    const std::string command = "printf 'wait 0.2\\nshot " + picture + "\\n' | " + quoted(NUMORA_PROGRAM) +
                                " --headless --data-dir " + quoted(work.path() + "data") +
                                " --script /dev/stdin 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_GT(fs::file_size(picture), 1000u);
}

}  // namespace
