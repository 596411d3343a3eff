/*
 * Checks that a sandbox clears engine state left behind by earlier code when it is made, and the
 * state left inside it when it goes. One function marks the shared engine objects; the test calls
 * it before building the sandbox and again inside it, so the constructor and the destructor each
 * have something to undo. The folders noted at the start are compared at the end.
 */
#include <gtest/gtest.h>

#include <memory>

#include "bridge/MessageBridge.h"
#include "bridge/RecordingReceiver.h"
#include "engine/scene/actions/Actions.h"
#include "engine/audio/RecordingSoundEngine.h"
#include "engine/audio/SoundEngine.h"
#include "engine/base/NotificationCenter.h"
#include "engine/base/Random.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/SettingsStore.h"
#include "support/EngineSandbox.h"

using namespace engine;

namespace {

// Leaves a mark on every singleton the sandbox owns.
void dirtyEverything(numora::RecordingReceiver& receiver) {
    auto& director = Director::shared();
    Scene* scene = Scene::create();
    director.runWithScene(scene);
    Node* node = Node::create();
    scene->addChild(node);
    // The action lasts 10 seconds and no frame is stepped here, so it is still running when the
    // sandbox resets the director.
    node->runAction(DelayTime::create(10.0f));
    node->scheduleUpdate();
    director.setContentScaleFactor(5.0f);
    director.setDesignResolutionSize(200, 300, ResolutionPolicy::FIXED_WIDTH);
    NotificationCenter::shared().addObserver(&receiver, "x", [](Ref*) {});
    numora::MessageBridge::shared().registerCallback("g", "n", nullptr, nullptr);
    numora::MessageBridge::shared().setReceiver(&receiver);
    SoundEngine::install(std::make_unique<RecordingSoundEngine>());
    Random::shared().script({7, 7, 7});
    SettingsStore::shared().setIntegerForKey("qv_bestScore", 99);
}

}  // namespace

TEST(EngineSandbox, StartsCleanAndPutsBackTheFoldersItFound) {
    numora::RecordingReceiver receiver;
    const std::string outerWritable = FileUtils::shared().getWritablePath();
    // Plain auto makes a copy, so the comparison at the end is with the folders as they were at
    // this point, not with the live list.
    const auto outerAssets = FileUtils::shared().getAssetSearchPaths();
    uint32_t firstDraw = 0;
    {
        // A sandbox of its own gives the first draw for seed 42, to compare with the draw made
        // after the random source has been dirtied.
        testsupport::EngineSandbox reference(42);
        firstDraw = Random::shared().arc4random();
    }
    dirtyEverything(receiver);
    {
        testsupport::EngineSandbox sandbox(42);
        auto& director = Director::shared();
        EXPECT_EQ(director.getRunningScene(), nullptr);
        EXPECT_FLOAT_EQ(director.getContentScaleFactor(), 1.0f);
        EXPECT_FLOAT_EQ(director.getDesignResolutionSize().width, 320.0f);
        EXPECT_EQ(NotificationCenter::shared().observerCount(), 0u);
        EXPECT_TRUE(numora::MessageBridge::shared().getRegistrations().empty());
        EXPECT_EQ(numora::MessageBridge::shared().getReceiver(), nullptr);
        EXPECT_EQ(dynamic_cast<RecordingSoundEngine*>(&SoundEngine::shared()), nullptr);
        EXPECT_EQ(Random::shared().scriptedLeft(), 0u);
        EXPECT_EQ(Random::shared().arc4random(), firstDraw);  // seeded, not scripted
        // A fresh writable folder, so the stored settings start empty.
        EXPECT_NE(FileUtils::shared().getWritablePath(), outerWritable);
        EXPECT_EQ(sandbox.writablePath(), FileUtils::shared().getWritablePath());
        EXPECT_FALSE(SettingsStore::shared().hasKey("qv_bestScore"));

        // Marked again, so that the checks after this block show what the destructor clears, not
        // what the constructor had already done.
        dirtyEverything(receiver);
    }
    EXPECT_EQ(Director::shared().getRunningScene(), nullptr);
    EXPECT_EQ(NotificationCenter::shared().observerCount(), 0u);
    EXPECT_EQ(numora::MessageBridge::shared().getReceiver(), nullptr);
    EXPECT_EQ(FileUtils::shared().getWritablePath(), outerWritable);
    EXPECT_EQ(FileUtils::shared().getAssetSearchPaths(), outerAssets);
}
