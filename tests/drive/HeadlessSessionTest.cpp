// One offscreen start of the game, as --headless runs it: it launches, steps, talks to the native
// side, and ends as closing the program does, so the next session is the next start.
#include "drive/HeadlessSession.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bot/AutoPlayer.h"
#include "engine/base/Random.h"
#include "engine/storage/FileUtils.h"
#include "model/GridModel.h"
#include "support/EngineSandbox.h"

namespace {

class HeadlessSessionTest : public testsupport::SandboxTest {
  protected:
    void SetUp() override { engine::FileUtils::shared().setAssetSearchPaths({NUMORA_TEST_ASSETS_DIR}); }
};

bool contains(const std::vector<std::string>& messages, const std::string& part) {
    for (const std::string& m : messages) {
        if (m.find(part) != std::string::npos) return true;
    }
    return false;
}

TEST_F(HeadlessSessionTest, LaunchesAndStepsFramesTalkingToTheNativeSide) {
    numora::HeadlessSession session(270, 480);
    std::vector<std::string> messages;
    session.nativeSide().setMessageObserver([&](const std::string& json) { messages.push_back(json); });
    ASSERT_TRUE(session.launch());
    EXPECT_EQ(session.frame(), 0u);
    for (int i = 0; i < 5; ++i) session.step();
    EXPECT_EQ(session.frame(), 5u);
    EXPECT_TRUE(contains(messages, "didInitReceiver")) << messages.size();
    session.nativeSide().setMessageObserver(nullptr);
}

struct Board {
    numora::GridModel::IdGrid ids;
    std::vector<int32_t> numbers;
    int32_t score = 0;
    bool operator==(const Board&) const = default;
};

Board boardNow() {
    numora::GridModel& model = *numora::GridModel::getInstance();
    Board b;
    b.ids = model.getIdGrid();
    for (const auto& row : b.ids) {
        for (int32_t id : row) b.numbers.push_back(model.getNumberForCellId(id));
    }
    b.score = model.getCurrentScore();
    return b;
}

TEST_F(HeadlessSessionTest, TheNextSessionIsTheNextStartOfTheProgram) {
    engine::Random::shared().seed(5);
    Board left;
    {
        numora::HeadlessSession first(270, 480);
        ASSERT_TRUE(first.launch());
        numora::AutoPlayer bot(numora::AutoPlayer::soakPace());
        bot.setRetry(false);
        for (uint64_t frame = 0; frame < 3000 && bot.movesMade() < 12; frame = first.frame()) {
            bot.afterFrame(frame);
            first.step();
        }
        // Let the last move settle and be saved.
        for (int i = 0; i < 120; ++i) first.step();
        ASSERT_GE(bot.movesMade(), 12);
        left = boardNow();
        ASSERT_GT(left.score, 0);
    }
    // The model's memory went with the program.
    EXPECT_EQ(numora::GridModel::getInstance()->getCurrentScore(), 0);

    // The frame count starts again, this session's native side hears the game, and the game
    // resumes the board the first one left, from the data folder alone.
    numora::HeadlessSession second(270, 480);
    std::vector<std::string> messages;
    second.nativeSide().setMessageObserver([&](const std::string& json) { messages.push_back(json); });
    ASSERT_TRUE(second.launch());
    EXPECT_EQ(second.frame(), 0u);
    second.step();
    EXPECT_EQ(second.frame(), 1u);
    EXPECT_TRUE(contains(messages, "didInitReceiver")) << messages.size();
    EXPECT_TRUE(boardNow() == left);
    second.nativeSide().setMessageObserver(nullptr);
}

}  // namespace
