// Runs kept from an earlier build of the program: each recording still replays with every check
// matching, and the same run played live today sends the same messages and leaves the same files,
// byte for byte. A change meant to keep behaviour (a restructuring, a faster path) must keep these;
// a change of behaviour records them again (see recorded/README.md).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "e2e/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using e2e::readFile;
using e2e::run;

struct Kept {
    const char* name;
    const char* liveArgs;  // how it was made, the recording's folder as {}
};

const Kept kKept[] = {
    // The bot through the tutorial, a victory (11 reached, played on), four game overs and a new
    // game after each.
    {"bot-seed-1", "--autoplay --frames 12000 --seed 1 --window 405x720"},
    // A prepared board won, played on, left from the pause dialog for the menu, and a new game.
    {"leave-and-start-again", "--seed 5 --script {}script.txt"},
};

void PrintTo(const Kept& k, std::ostream* os) { *os << k.name; }

const std::vector<std::string> kFiles = {"savedata.json", "settings.json", "leaderboard.json"};

std::string folder(const Kept& k) { return std::string(NUMORA_RECORDED) + "/" + k.name + "/"; }

void expectSameFiles(const Kept& k, const std::string& data) {
    for (const std::string& f : kFiles)
        EXPECT_EQ(readFile(data + f), readFile(folder(k) + f)) << k.name << ": " << f;
}

class RecordedRun : public testing::TestWithParam<Kept> {};

TEST_P(RecordedRun, ReplaysWithEveryCheckMatching) {
    const Kept& k = GetParam();
    testsupport::TempDir dir;
    const std::string d = dir.path();
    std::string out;
    ASSERT_EQ(run("--headless --replay " + folder(k) + "run.rec --data-dir " + d + "data/ --bridge-log " + d +
                      "bridge.jsonl",
                  &out),
              0)
        << out;
    EXPECT_NE(out.find("every check matches"), std::string::npos) << out;
    EXPECT_EQ(readFile(d + "bridge.jsonl"), readFile(folder(k) + "bridge.jsonl"));
    expectSameFiles(k, d + "data/");
}

TEST_P(RecordedRun, PlayedLiveGivesTheSameMessagesAndFiles) {
    const Kept& k = GetParam();
    testsupport::TempDir dir;
    const std::string d = dir.path();
    std::string args = k.liveArgs;
    if (const auto at = args.find("{}"); at != std::string::npos) args.replace(at, 2, folder(k));
    std::string out;
    ASSERT_EQ(run("--headless " + args + " --data-dir " + d + "data/ --bridge-log " + d + "bridge.jsonl", &out), 0)
        << out;
    const std::string bridge = readFile(d + "bridge.jsonl");
    ASSERT_FALSE(bridge.empty());
    EXPECT_EQ(bridge, readFile(folder(k) + "bridge.jsonl"));
    expectSameFiles(k, d + "data/");
}

INSTANTIATE_TEST_SUITE_P(Kept, RecordedRun, testing::ValuesIn(kKept),
                         [](const testing::TestParamInfo<Kept>& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

}  // namespace
