// A bot game recorded by the program, replayed by the program: the same messages to the native
// side, byte for byte, and the same final board; a recording that no longer matches says so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "e2e/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using e2e::readFile;
using e2e::run;

TEST(Replay, ABotGameReplaysFrameForFrame) {
    testsupport::TempDir dir;
    const std::string d = dir.path();
    // Long enough for the tutorial, a real game and its end: the bot plays fast headless.
    ASSERT_EQ(run("--headless --autoplay --frames 20000 --seed 77 --window 540x960 --data-dir " + d +
                  "play/ --record " + d + "game.rec --bridge-log " + d + "recorded.log"),
              0);
    std::string recorded = readFile(d + "recorded.log");
    ASSERT_NE(recorded.find("submitScoreReceiver"), std::string::npos) << "the bot did not finish a game";

    std::string out;
    ASSERT_EQ(run("--headless --replay " + d + "game.rec --bridge-log " + d + "replayed.log", &out), 0)
        << out;
    EXPECT_NE(out.find("every check matches"), std::string::npos) << out;
    EXPECT_EQ(readFile(d + "replayed.log"), recorded);

    // The final board: the replay's own recording ends on the same check as the original.
    ASSERT_EQ(run("--headless --replay " + d + "game.rec --data-dir " + d + "again/"), 0);
    EXPECT_EQ(readFile(d + "again/savedata.json"), readFile(d + "play/savedata.json"));

    // A game that went otherwise (here: one check changed, as a newer program would compute it).
    std::string text = readFile(d + "game.rec");
    const auto at = text.find("\ncheck ");
    ASSERT_NE(at, std::string::npos);
    const auto hash = text.find(' ', at + 7) + 1;
    text[hash] = text[hash] == '0' ? '1' : '0';
    std::ofstream(d + "changed.rec", std::ios::binary) << text;
    ASSERT_EQ(run("--headless --replay " + d + "changed.rec", &out), 3) << out;
    EXPECT_NE(out.find("no longer matches the recording at frame"), std::string::npos) << out;
    EXPECT_NE(out.find("recorded by numora"), std::string::npos) << out;
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// The program started in the background, its output in `log`, so a test can signal it mid-run.
struct Started {
    pid_t pid = -1;
    std::string log;
};

Started start(const std::vector<std::string>& args, const std::string& log) {
    Started s;
    s.log = log;
    s.pid = ::fork();
    if (s.pid == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        std::vector<char*> argv;
        std::string program = NUMORA_PROGRAM;
        argv.push_back(program.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    return s;
}

// What follows `prefix` on its line of the log, once it is there (up to 30 s); empty: never.
std::string waitForLine(const Started& s, const std::string& prefix) {
    for (int i = 0; i < 3000; ++i) {
        const std::string text = readFile(s.log);
        const auto at = text.find(prefix);
        if (at != std::string::npos) {
            const auto end = text.find('\n', at);
            if (end != std::string::npos) return text.substr(at + prefix.size(), end - at - prefix.size());
        }
        ::usleep(10000);
    }
    return {};
}

// A long replay with nothing to check: a key nobody listens to, once a minute of game time.
std::string longRecording(int minutes) {
    std::string text = "numora-recording 1\nseed 1\nwindow 64x64\n";
    for (int i = 1; i <= minutes; ++i) text += "key " + std::to_string(i * 3600) + " other\n";
    return text + "end " + std::to_string(minutes * 3600) + "\n";
}

std::string hex(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        out += "0123456789abcdef"[c >> 4];
        out += "0123456789abcdef"[c & 15];
    }
    return out;
}

bool write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

TEST(Replay, AReplayStoppedOnTheWaySaysHowFarItGotAndLeavesNoScratchFolder) {
    testsupport::TempDir dir;
    ASSERT_TRUE(write(dir.path() + "long.rec", longRecording(200000)));
    for (int signal : {SIGTERM, SIGINT}) {
        Started run = start({"--headless", "--replay", dir.path() + "long.rec", "--verbose"},
                            dir.path() + "out-" + std::to_string(signal) + ".txt");
        const std::string folder = waitForLine(run, "[main] data folder ");
        ASSERT_NE(folder, "") << readFile(run.log).substr(0, 2000);
        EXPECT_NE(folder.find("numora-run-"), std::string::npos) << folder;
        // The game has started talking to the native side: the replay is running.
        ASSERT_NE(waitForLine(run, "[bridge] -> "), "");
        ::usleep(200000);
        ASSERT_EQ(::kill(run.pid, signal), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(run.pid, &status, 0), run.pid);
        const std::string out = readFile(run.log);
        ASSERT_TRUE(WIFEXITED(status)) << signal;
        EXPECT_EQ(WEXITSTATUS(status), 4) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
        EXPECT_NE(out.find("the replay stopped at frame "), std::string::npos);
        EXPECT_NE(out.find("of 720000000 (stopped by a signal)"), std::string::npos);
        EXPECT_EQ(out.find("every check matches"), std::string::npos);
        EXPECT_FALSE(fs::exists(folder)) << folder;
    }
}

TEST(Replay, ASoakStoppedBySignalLeavesNoScratchFolder) {
    testsupport::TempDir dir;
    Started run = start({"--headless", "--autoplay", "--games", "100000", "--verbose", "--record",
                         dir.path() + "failure.rec"},
                        dir.path() + "out.txt");
    const std::string folder = waitForLine(run, "[main] data folder ");
    ASSERT_NE(folder, "");
    ASSERT_NE(waitForLine(run, "\"calling_method_name\""), "");  // the games have started
    ASSERT_EQ(::kill(run.pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(run.pid, &status, 0), run.pid);
    // Still ended by the signal, as whoever sent it expects.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_FALSE(fs::exists(folder)) << folder;
}

TEST(Replay, AReplayNeverWritesOverAPlayersFiles) {
    testsupport::TempDir dir;
    const std::string d = dir.path();
    ASSERT_EQ(run("--headless --frames 120 --seed 4 --data-dir " + d + "made/ --record " + d + "short.rec"),
              0);
    ASSERT_EQ(::mkdir((d + "player").c_str(), 0700), 0);
    ASSERT_TRUE(write(d + "player/settings.json", "{\"best\":777777}"));
    ASSERT_TRUE(write(d + "player/savedata.json", "THE PLAYER'S GAME"));
    std::string out;
    EXPECT_EQ(run("--headless --replay " + d + "short.rec --data-dir " + d + "player/", &out), 2);
    EXPECT_NE(out.find("already holds \"s"), std::string::npos) << out;  // settings or savedata
    EXPECT_EQ(readFile(d + "player/settings.json"), "{\"best\":777777}");
    EXPECT_EQ(readFile(d + "player/savedata.json"), "THE PLAYER'S GAME");
    // An empty folder, or one that is not there yet, takes the replay.
    ASSERT_EQ(::mkdir((d + "empty").c_str(), 0700), 0);
    EXPECT_EQ(run("--headless --replay " + d + "short.rec --data-dir " + d + "empty/", &out), 0) << out;
    EXPECT_EQ(run("--headless --replay " + d + "short.rec --data-dir " + d + "new/", &out), 0) << out;
}

TEST(Replay, ARecordingIsReadFromAPipeButNeverPastSixtyFourMebibytes) {
    testsupport::TempDir dir;
    const std::string d = dir.path();
    ASSERT_EQ(run("--headless --frames 120 --seed 4 --data-dir " + d + "made/ --record " + d + "short.rec"),
              0);
    std::string out;
    // A recording piped in replays.
    EXPECT_EQ(run("--headless --replay /dev/stdin < " + d + "short.rec", &out), 0) << out;
    EXPECT_NE(out.find("every check matches"), std::string::npos) << out;

    // A device that never ends, and a file one byte over the limit, are one line each.
    ASSERT_TRUE(write(d + "huge.rec", "numora-recording 1\n"));
    ASSERT_EQ(::truncate((d + "huge.rec").c_str(), (64 << 20) + 1), 0);
    for (const std::string& path : {std::string("/dev/zero"), d + "huge.rec"}) {
        EXPECT_EQ(run("--headless --replay " + path, &out), 2) << path;
        EXPECT_EQ(out, "numora: cannot read the recording " + path + ": it is larger than 64 MiB\n");
    }
}

TEST(Replay, ARecordingGoesThroughADeviceOrAPipeAndAFailedWriteIsStatusOne) {
    testsupport::TempDir dir;
    const std::string d = dir.path();
    std::string out;
    // A device node of our own that refuses every write as /dev/full does (the machine's own one
    // stays out of this). Where nodes cannot be made (not root), this case is left out.
    if (::mknod((d + "full").c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0) {
        EXPECT_EQ(run("--headless --frames 10 --data-dir " + d + "a/ --record " + d + "full", &out), 1);
        EXPECT_EQ(out, "numora: cannot write the recording " + d + "full\n");
        struct stat st {};
        ASSERT_EQ(::lstat((d + "full").c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    EXPECT_EQ(run("--headless --frames 10 --data-dir " + d + "b/ --record " + d + "no/such/folder.rec", &out),
              1);
    EXPECT_NE(out.find("cannot write the recording"), std::string::npos) << out;

    // Through a pipe to whoever reads it; the pipe stays a pipe.
    ASSERT_EQ(::mkfifo((d + "pipe").c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = readFile(d + "pipe"); });
    EXPECT_EQ(run("--headless --frames 10 --data-dir " + d + "c/ --record " + d + "pipe", &out), 0) << out;
    reader.join();
    EXPECT_EQ(received.rfind("numora-recording 1\n", 0), 0u) << received;
    EXPECT_NE(received.find("\nend 10\n"), std::string::npos) << received;
    struct stat st {};
    ASSERT_EQ(::lstat((d + "pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(Replay, ARunThatResumedASavedGameReplays) {
    testsupport::TempDir dir;
    const std::string d = dir.path();
    // A game in progress: the bot plays through the tutorial and into a game, then the program closes.
    ASSERT_EQ(run("--headless --autoplay --frames 2500 --seed 8 --data-dir " + d + "play/"), 0);
    const std::string saved = readFile(d + "play/savedata.json");
    ASSERT_NE(saved, "");
    // The next start resumes it, recorded.
    ASSERT_EQ(run("--headless --autoplay --frames 900 --seed 9 --data-dir " + d + "play/ --record " + d +
                  "resumed.rec"),
              0);
    std::string out;
    EXPECT_EQ(run("--headless --replay " + d + "resumed.rec", &out), 0) << out;
    EXPECT_NE(out.find("every check matches"), std::string::npos) << out;
    const std::string text = readFile(d + "resumed.rec");
    ASSERT_NE(text.find("\nfile savedata.json " + hex(saved) + "\n"), std::string::npos);

    // Without the saved game the same input plays another game, and the replay says so.
    const auto from = text.find("\nfile savedata.json ");
    std::string without = text;
    without.erase(from, text.find('\n', from + 1) - from);
    ASSERT_TRUE(write(d + "without.rec", without));
    EXPECT_EQ(run("--headless --replay " + d + "without.rec", &out), 3) << out;
}

}  // namespace
