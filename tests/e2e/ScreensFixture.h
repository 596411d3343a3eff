#pragma once

// What the screen tests share: prepared boards, a player's way into each screen, and the
// desktop's native side answering the game as in the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/GridNode.h"
#include "bridge/DesktopNativeSide.h"
#include "bridge/MessageBridge.h"
#include "e2e/PreparedBoards.h"
#include "engine/base/Random.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/FileUtils.h"
#include "engine/ui/Button.h"
#include "screens/GameLayer.h"
#include "screens/GameNode.h"
#include "screens/GameoverNode.h"
#include "screens/MenuNode.h"
#include "screens/PauseNode.h"
#include "screens/TutorialNode.h"
#include "screens/VictoryNode.h"
#include "support/AppHarness.h"

namespace screenstest {

using testsupport::AppHarness;
using Names = std::vector<std::string>;

// Frames a fade of `seconds` started by a touch takes, counting the frame of the touch.
inline int fadeFrames(double seconds) { return static_cast<int>(seconds * 60.0 + 0.5); }

class ScreensTest : public ::testing::Test {
  protected:
    explicit ScreensTest(int width = 540, int height = 960) : h(1, width, height) {}

    numora::GameLayer& layer() const { return h.layer(); }
    numora::PauseNode& pause() const { return *h.layer().getPauseNode(); }
    numora::GameoverNode& gameover() const { return *h.layer().getGameoverNode(); }
    numora::VictoryNode& victory() const { return *h.layer().getVictoryNode(); }
    numora::TutorialNode& tutorial() const { return *h.layer().getTutorialNode(); }

    // A game in progress on `board`, resumed at start; the HUD has faded in.
    void play(const AppHarness::Board& board, int score = 0) {
        h.writeSavedGame(board, score);
        ASSERT_TRUE(h.launch());
        h.wait(1.0);
    }
    // Waits for the board to come to rest after a move.
    void settle() {
        ASSERT_GE(h.stepUntil([&] { return !h.grid().areTilesUpdating(); }, 600), 0);
    }

    // Plays the winning merge on kWinning / kWinningLastMove and steps to the frame on which the
    // victory dialog opens.
    void win() {
        engine::Random::shared().script({0, 0});
        h.tap(h.cellPoint(0, 0));
        ASSERT_GE(h.stepUntil([&] { return victory().isVisible(); }, 600), 0);
    }
    // The last move of kLastMove, then the frame on which the game-over dialog opens.
    void lose() {
        engine::Random::shared().script({0, 0});
        h.tap(h.cellPoint(0, 0));
        ASSERT_GE(h.stepUntil([&] { return gameover().isVisible(); }, 600), 0);
    }
    // From a game, the home button, then the quit dialog fully shown.
    void openQuitDialog() {
        h.tapNode(h.hud().getHomeButton());
        ASSERT_TRUE(pause().isVisible());
        h.wait(0.5);
    }

    // The tutorial played as a first-time player does: in each step, wait for the hand's ripple
    // and tap where the fingertip touches, then wait for the board to settle. Returns the cells
    // tapped, as board positions.
    std::vector<engine::Vec2> followTheHand() {
        std::vector<engine::Vec2> tapped;
        for (int step = 1; step <= 3; ++step) {
            engine::Sprite* ripple = tutorial().getHandPointerSprite();
            if (h.stepUntil([&] { return ripple->isVisible(); }, 600) < 0) {
                ADD_FAILURE() << "no ripple in step " << step;
                return tapped;
            }
            const engine::Vec2 fingertip = ripple->convertToWorldSpace(
                engine::Vec2(ripple->getContentSize().width * 0.5f, ripple->getContentSize().height * 0.5f));
            tapped.push_back(
                h.grid().getTilePositionForTouch(h.grid().getParent()->convertToNodeSpace(fingertip)));
            h.tap(fingertip);
            settle();
        }
        return tapped;
    }

    bool saveExists() const {
        return !engine::FileUtils::shared().getStringFromFile(h.dataDir() + "savedata.json").empty();
    }
    // How many audible effects of this name were played.
    int played(const std::string& file) const {
        int n = 0;
        for (const auto& p : h.sounds().audible()) n += p.file == file;
        return n;
    }

    AppHarness h;
};

// Hands every message to two receivers: the desktop's native side, and the harness's record.
class MessagesToBoth : public numora::MessageReceiver {
  public:
    MessagesToBoth(numora::MessageReceiver& a, numora::MessageReceiver& b) : a_(a), b_(b) {}
    void receive(const std::string& json) override {
        a_.receive(json);
        b_.receive(json);
    }

  private:
    numora::MessageReceiver& a_;
    numora::MessageReceiver& b_;
};

// The screens with the desktop's native side answering the game's messages (leaderboard, share,
// notices) as in the program, while the harness still records every message.
class DesktopScreensTest : public ScreensTest {
  protected:
    // Starts the program (resuming a saved game written before), with the desktop's side
    // listening from the start, and lets the first screen fade in.
    void launchWithDesktop() {
        ASSERT_TRUE(h.launch());
        numora::MessageBridge::shared().setReceiver(&both);
        h.wait(1.0);
    }

    numora::DesktopNativeSide desktop;
    MessagesToBoth both{desktop, h.messages()};
};

}  // namespace screenstest
