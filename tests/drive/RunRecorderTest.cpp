// The recorder on its own: the data files it keeps and writes back, and a run recorded in one
// offscreen session compared check for check in the next.
#include "drive/RunRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "drive/HeadlessSession.h"
#include "drive/InputFeed.h"
#include "engine/base/Random.h"
#include "engine/storage/FileUtils.h"
#include "support/EngineSandbox.h"

namespace {

using numora::InputEvent;
using numora::InputRecording;
using numora::RunRecorder;
using Files = std::vector<std::pair<std::string, std::string>>;

class RunRecorderTest : public testsupport::SandboxTest {
  protected:
    void SetUp() override { engine::FileUtils::shared().setAssetSearchPaths({NUMORA_TEST_ASSETS_DIR}); }

    void write(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(engine::FileUtils::shared().writeStringToFile(bytes, sandbox.writablePath() + name));
    }
    std::string read(const std::string& name) {
        return engine::FileUtils::shared().getStringFromFile(sandbox.writablePath() + name);
    }
    bool exists(const std::string& name) {
        return engine::FileUtils::shared().isFileExist(sandbox.writablePath() + name);
    }

    // One start of the game with the given input, `frames` long, seeded; the recorder compares with
    // `expected` when given.
    InputRecording play(const std::vector<InputEvent>& input, uint64_t frames,
                        const InputRecording* expected = nullptr, std::string* divergence = nullptr,
                        std::size_t* compared = nullptr) {
        engine::Random::shared().seed(99);
        numora::HeadlessSession session(270, 480);
        RunRecorder recorder(session.nativeSide(), session.sound());
        recorder.setExpected(expected);
        numora::InputFeed feed;
        for (const InputEvent& e : input) feed.add(e);
        EXPECT_TRUE(session.launch());
        feed.afterFrame(0);
        recorder.afterFrame(0);
        while (session.frame() < frames && !recorder.diverged()) {
            session.step();
            feed.afterFrame(session.frame());
            recorder.afterFrame(session.frame());
        }
        recorder.finish(session.frame());
        recorder.detach();
        if (divergence) *divergence = recorder.divergence();
        if (compared) *compared = recorder.checksCompared();
        return recorder.recording();
    }
};

InputEvent touch(uint64_t frame, engine::TouchPhase phase, float x, float y) {
    InputEvent e;
    e.frame = frame;
    e.phase = phase;
    e.point = engine::Vec2(x, y);
    return e;
}

TEST_F(RunRecorderTest, KeepsTheFilesARunStartsFromAndNothingElse) {
    write("settings.json", "{\"best\":7}");
    write("savedata.json", "SAVED GAME");
    write("leaderboard.json", "{}");
    write("numora.lock", "");
    InputRecording r;
    numora::captureDataFiles(r);
    EXPECT_EQ(r.files, (Files{{"settings.json", "{\"best\":7}"}, {"savedata.json", "SAVED GAME"}}));

    // A file the folder lacks is no line; capturing again starts over.
    ASSERT_TRUE(engine::FileUtils::shared().removeFile(sandbox.writablePath() + "settings.json"));
    numora::captureDataFiles(r);
    EXPECT_EQ(r.files, (Files{{"savedata.json", "SAVED GAME"}}));
}

TEST_F(RunRecorderTest, WritesBackTheRecordedFilesAndRemovesTheOnesItLacks) {
    write("settings.json", "old settings");
    write("savedata.json", "old game");
    write("leaderboard.json", "records");
    InputRecording r;
    r.files = {{"settings.json", "{}"}};
    std::string error;
    ASSERT_TRUE(numora::restoreDataFiles(r, error)) << error;
    EXPECT_EQ(read("settings.json"), "{}");
    EXPECT_FALSE(exists("savedata.json"));
    EXPECT_EQ(read("leaderboard.json"), "records");

    // A name a recording may not carry changes nothing at all.
    write("savedata.json", "a game");
    r.files = {{"settings.json", "new"}, {"numora.lock", "x"}};
    EXPECT_FALSE(numora::restoreDataFiles(r, error));
    EXPECT_NE(error.find("numora.lock"), std::string::npos) << error;
    EXPECT_EQ(read("settings.json"), "{}");
    EXPECT_EQ(read("savedata.json"), "a game");
    EXPECT_FALSE(exists("numora.lock"));
}

TEST_F(RunRecorderTest, ARecordedRunMatchesCheckForCheckInTheNextStart) {
    const std::vector<InputEvent> input = {touch(30, engine::TouchPhase::BEGAN, 160, 240),
                                           touch(33, engine::TouchPhase::ENDED, 160, 240)};
    InputRecording start;
    numora::captureDataFiles(start);
    InputRecording recorded = play(input, 150);
    // Every event as delivered, a check every 60 frames and one on the last frame.
    EXPECT_EQ(recorded.events, input);
    ASSERT_EQ(recorded.checks.size(), 3u);
    EXPECT_EQ(recorded.checks[0].first, 60u);
    EXPECT_EQ(recorded.checks[1].first, 120u);
    EXPECT_EQ(recorded.checks[2].first, 150u);
    EXPECT_EQ(recorded.endFrame, 150u);

    // The same start again: every check met, and nothing of the replay kept.
    std::string error, divergence;
    std::size_t compared = 0;
    ASSERT_TRUE(numora::restoreDataFiles(start, error)) << error;
    InputRecording replayed = play(recorded.events, recorded.endFrame, &recorded, &divergence, &compared);
    EXPECT_EQ(divergence, "");
    EXPECT_EQ(compared, 3u);
    EXPECT_TRUE(replayed.checks.empty());
    EXPECT_TRUE(replayed.events.empty());
    EXPECT_EQ(replayed.endFrame, 150u);

    // A check off the second is compared where it is; one that differs stops the comparison there.
    InputRecording changed = recorded;
    changed.checks.insert(changed.checks.begin() + 1, {90, 0});
    ASSERT_TRUE(numora::restoreDataFiles(start, error)) << error;
    play(changed.events, changed.endFrame, &changed, &divergence, &compared);
    EXPECT_EQ(divergence.rfind("frame 90: the game is not the recorded one", 0), 0u) << divergence;
    EXPECT_EQ(compared, 2u);
}

}  // namespace
