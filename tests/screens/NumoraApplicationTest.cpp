/*
 * Drives the application object through its start-up and lifecycle calls by hand, in the order a
 * platform would make them: the native hook, the context attributes, the launch, then background
 * and foreground. Results are read from process-wide objects, namely the director, the message
 * bridge, the log and the file utilities. Tests that launch the game therefore reset the director
 * before they end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/MessageBridge.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/View.h"
#include "engine/storage/FileUtils.h"
#include "screens/GameLayer.h"
#include "screens/NumoraApplication.h"
#include "support/EngineSandbox.h"
#include "support/TempDir.h"

namespace {

using numora::NumoraApplication;

// Points the asset search at the test assets before each test and takes the log sink off
// afterwards. The sinks capture local variables of the test body by reference, so none may stay
// installed once those are gone.
class Application : public testsupport::SandboxTest {
  protected:
    void SetUp() override { engine::FileUtils::shared().setAssetSearchPaths({NUMORA_TEST_ASSETS_DIR}); }
    void TearDown() override { engine::Log::setSink(nullptr); }
};

TEST_F(Application, TheNativeStartHookLogsUnderMainAndBuildsTheApplicationOnly) {
    std::vector<std::string> tags;
    engine::Log::setSink([&](const std::string& tag, const std::string&) { tags.push_back(tag); });
    std::unique_ptr<NumoraApplication> app = NumoraApplication::nativeStart();
    ASSERT_NE(app, nullptr);
    // Compares the whole list, so a second log line would fail as well as a wrong tag.
    EXPECT_EQ(tags, std::vector<std::string>{"main"});
    EXPECT_EQ(NumoraApplication::getInstance(), app.get());
    // Nothing else of the game has run: no scene, no callbacks registered.
    EXPECT_EQ(engine::Director::shared().getRunningScene(), nullptr);
    EXPECT_TRUE(numora::MessageBridge::shared().getRegistrations().empty());
    app.reset();
    // Destroying the object must also clear the global instance pointer.
    EXPECT_EQ(NumoraApplication::getInstance(), nullptr);
}

TEST_F(Application, TheContextIsEightBitsAColourWithDepthAndStencil) {
    auto app = NumoraApplication::nativeStart();
    app->initContextAttributes();
    const engine::ContextAttributes& a = app->getContextAttributes();
    // Collected into vectors so that one failure prints all six values together.
    EXPECT_EQ(std::vector<int>({a.red, a.green, a.blue, a.alpha, a.depth, a.stencil}),
              std::vector<int>({8, 8, 8, 8, 24, 8}));
}

TEST_F(Application, LaunchingWithoutAViewMakesOneThenConfiguresAndRunsTheGame) {
    auto app = NumoraApplication::nativeStart();
    ASSERT_TRUE(app->applicationDidFinishLaunching());
    auto& director = engine::Director::shared();
    ASSERT_NE(director.getView(), nullptr);
    EXPECT_EQ(director.getView()->getName(), "My Game");
    EXPECT_EQ(director.getDesignResolutionSize(), engine::Size(320, 480));
    EXPECT_FLOAT_EQ(director.getContentScaleFactor(), 5.0f);
    // One sixtieth of a second.
    EXPECT_DOUBLE_EQ(director.getAnimationInterval(), 0.016666666666666666);
    // The helper's four reply callbacks, registered before the scene was made.
    std::vector<std::string> names;
    for (const auto& r : numora::MessageBridge::shared().getRegistrations()) names.push_back(r.name);
    // Order and number count here, not just presence.
    EXPECT_EQ(names, (std::vector<std::string>{"bannerLoadCallback", "unityAdsFetchCompletedCallback",
                                               "unityAdsFetchFailedCallback", "unityAdsRewardCallback"}));
    engine::Scene* scene = director.getRunningScene();
    ASSERT_NE(scene, nullptr);
    // Stops the test before the first child is read from an empty scene.
    ASSERT_EQ(scene->getChildrenCount(), 1u);
    EXPECT_NE(dynamic_cast<numora::GameLayer*>(scene->getChildren()[0]), nullptr);
    // Done while the application object still exists; it is destroyed at the end of the scope.
    director.reset();
}

TEST_F(Application, BackgroundStopsTheFrameLoopAndForegroundStartsIt) {
    auto app = NumoraApplication::nativeStart();
    // No launch is needed: these two calls are judged by the director's animating flag alone.
    app->applicationDidEnterBackground();
    EXPECT_FALSE(engine::Director::shared().isAnimating());
    app->applicationWillEnterForeground();
    EXPECT_TRUE(engine::Director::shared().isAnimating());
}

}  // namespace

namespace {

TEST_F(Application, AFontWithADamagedPageLineIsNamedNotANamelessImage) {
    // The game's font, its page line damaged, found ahead of the built assets.
    testsupport::TempDir fonts;
    auto& files = engine::FileUtils::shared();
    std::string font =
        files.getStringFromFile(std::string(NUMORA_TEST_ASSETS_DIR) + "/Helvetica_Neue_Bold.fnt");
    const std::size_t page = font.find("page id=0 file=\"");
    ASSERT_NE(page, std::string::npos);
    // Replaces everything from "page id=0" up to, but not including, the newline. The line becomes
    // page id=0 file="" and the rest of the font description stays intact.
    font.replace(page, font.find('\n', page) - page, "page id=0 file=\"\"");
    ASSERT_TRUE(files.writeStringToFile(font, fonts.path() + "Helvetica_Neue_Bold.fnt"));
    // Replaces the paths from SetUp. The temporary folder comes first, so its font is found before
    // the good one, while other assets still come from the usual folder.
    files.setAssetSearchPaths({fonts.path(), NUMORA_TEST_ASSETS_DIR});
    std::vector<std::string> warnings;
    engine::Log::setSink([&](const std::string& tag, const std::string& message) {
        // Keeps only messages about fonts or images, so unrelated log lines don't upset the count
        // below.
        if (message.find("font") != std::string::npos || message.find("image") != std::string::npos)
            warnings.push_back(tag + ": " + message);
    });
    auto app = NumoraApplication::nativeStart();
    ASSERT_TRUE(app->applicationDidFinishLaunching());
    // Two frames are run so that warnings raised while drawing are caught too, not just those from
    // loading.
    engine::Director::shared().stepFrames(2);
    engine::Log::setSink(nullptr);
    // The damage must be reported once, not again for each label or frame.
    ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
    EXPECT_NE(warnings[0].find("Helvetica_Neue_Bold.fnt"), std::string::npos) << warnings[0];
    // A pair of empty quotes would mean the message names an image without a name.
    EXPECT_EQ(warnings[0].find("\"\""), std::string::npos) << warnings[0];
    engine::Director::shared().reset();
}

}  // namespace
