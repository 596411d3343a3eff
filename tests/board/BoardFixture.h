/*
 * Puts a board under test into a running scene, with a host that writes down each request instead
 * of acting on it. SetUp prepares the narrow screen, and a test may call setScreen again for
 * another shape, which replaces both scene and host. Nodes are therefore made after the last
 * setScreen, from the current scene and host. Tests then drive frames with step and compare the
 * host's calls, in order, with what they expect.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/BoardHost.h"
#include "board/GridNode.h"
#include "bridge/QuorelFWHelper.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/View.h"
#include "engine/storage/FileUtils.h"
#include "model/GridModel.h"
#include "support/EngineSandbox.h"
#include "support/Printers.h"

namespace boardtest {

// Stands in for the game layer: records what the board asks of it, in order.
class RecordingHost : public numora::BoardHost {
  public:
    // The node is kept as a plain pointer, so it has to outlive its use through getHostNode.
    explicit RecordingHost(engine::Node* node) : node_(node) {}
    void updateScore() override { calls.push_back("updateScore"); }
    void updateBestScore() override { calls.push_back("updateBestScore"); }
    void sendBestScoreToGameNetwork() override { calls.push_back("sendBestScoreToGameNetwork"); }
    void loadInterstitialIfNeeded() override { calls.push_back("loadInterstitialIfNeeded"); }
    void displayInterstitialIfNeeded() override { calls.push_back("displayInterstitialIfNeeded"); }
    void takeScreenshot() override { calls.push_back("takeScreenshot"); }
    void showVictory() override { calls.push_back("showVictory"); }
    void showGameOver() override { calls.push_back("showGameOver"); }
    void enableLayoutForTutorial() override { calls.push_back("enableLayoutForTutorial"); }
    void disableLayoutForTutorial() override { calls.push_back("disableLayoutForTutorial"); }
    // The argument becomes part of the entry, so step 3 is recorded as "goToTutorialStep 3".
    void goToTutorialStep(int step) override { calls.push_back("goToTutorialStep " + std::to_string(step)); }
    // There is no confetti list here; a test that needs one overrides this in a derived host.
    engine::RefVector<numora::CorianderNode>* getConfettiNodes() override { return nullptr; }
    engine::Node* getHostNode() override { return node_; }
    numora::QuorelFWHelper& getFWHelper() override { return *helper_; }

    std::vector<std::string> calls;

  private:
    engine::Node* node_;
    engine::RefPtr<numora::QuorelFWHelper> helper_ = engine::RefPtr<numora::QuorelFWHelper>::make();
};

// A running scene set up as the game sets it up (320 points wide, content scale 5, the built
// assets) on a window of the given pixel size, with a host that records the board's calls.
class BoardTest : public ::testing::Test {
  protected:
    void SetUp() override { setScreen(540, 960); }

    // 540 x 960 is 9 : 16 (narrow); 400 x 600 is exactly 2 : 3 (normal).
    void setScreen(int width, int height) {
        auto& director = engine::Director::shared();
        director.setView(engine::View::create("test", engine::Size(float(width), float(height))));
        // The width stays 320 points and the height follows the window: 400 x 600 pixels give 480
        // points, 540 x 960 about 569.
        director.setDesignResolutionSize(320, 480, engine::ResolutionPolicy::FIXED_WIDTH);
        director.setContentScaleFactor(5.0f);
        engine::FileUtils::shared().setAssetSearchPaths({NUMORA_TEST_ASSETS_DIR});
        scene = engine::Scene::create();
        director.runWithScene(scene);
        // Assigning a new host destroys the old one with its recorded calls, so calls starts empty
        // after each setScreen.
        host = std::make_unique<RecordingHost>(scene);
        // The model is a single shared instance, so it is reset here and again in TearDown to keep
        // one test's board out of the next.
        numora::GridModel::getInstance()->resetModel();
    }
    void TearDown() override { numora::GridModel::getInstance()->resetModel(); }

    void step(int frames = 1) { engine::Director::shared().stepFrames(frames); }
    numora::GridModel& model() { return *numora::GridModel::getInstance(); }

    // Declared first, so it is destroyed last, after the host has released its helper.
    testsupport::EngineSandbox sandbox;
    engine::Scene* scene = nullptr;
    std::unique_ptr<RecordingHost> host;
};

}  // namespace boardtest
