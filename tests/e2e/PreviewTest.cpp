/*
 * Runs the preview application in the end-to-end harness and checks its launch setup, its button's
 * sound and its background. Each test builds its own harness, then compares what the director,
 * message log, sound log or rendered pixels report.
 */
#include <gtest/gtest.h>

#include "engine/scene/Label.h"
#include "engine/ui/Button.h"
#include "screens/PreviewApplication.h"
#include "support/AppHarness.h"

using Harness = testsupport::AppHarness<numora::PreviewApplication>;

namespace {

// Searches depth first, a node before its children, so the first button in child order wins; null
// means the tree holds none. The starting node must not be null.
engine::ui::Button* findButton(engine::Node* node) {
    if (auto* b = dynamic_cast<engine::ui::Button*>(node)) return b;
    for (engine::Node* child : node->getChildren()) {
        if (auto* b = findButton(child)) return b;
    }
    return nullptr;
}

}  // namespace

TEST(PreviewE2E, LaunchConfiguresTheViewAndTellsTheNativeSide) {
    Harness h;
    ASSERT_TRUE(h.launched());
    auto& director = engine::Director::shared();
    EXPECT_FLOAT_EQ(director.getContentScaleFactor(), 5.0f);
    EXPECT_DOUBLE_EQ(director.getAnimationInterval(), 1.0 / 60.0);
    EXPECT_FLOAT_EQ(director.getVisibleSize().width, 320.0f);
    // A width of 320 points gives a height of 320 × 960 / 540 = 568.9.
    EXPECT_NEAR(director.getVisibleSize().height, 568.9f, 0.1f);  // 540 x 960 is 9:16
    ASSERT_EQ(h.messages().size(), 1u);
    EXPECT_EQ(h.messages().texts()[0], "{\"calling_method_name\":\"didInitReceiver\"}");
}

TEST(PreviewE2E, ButtonPlaysItsSoundOnlyWhenReleasedOnIt) {
    Harness h;
    engine::ui::Button* button = findButton(h.scene());
    ASSERT_NE(button, nullptr);
    engine::Vec2 centre = button->convertToWorldSpace(
        engine::Vec2(button->getContentSize().width / 2, button->getContentSize().height / 2));

    // The drag precedes the tap, so the empty sound list can only reflect the drag.
    h.drag(centre, engine::Vec2(centre.x, centre.y + 200));  // slides off before release
    EXPECT_TRUE(h.sounds().plays().empty());

    h.tap(centre);
    auto plays = h.sounds().plays();
    ASSERT_FALSE(plays.empty());
    EXPECT_EQ(plays[0].file, "fx_click.wav");
    EXPECT_FALSE(plays[0].loop);
}

TEST(PreviewE2E, TheBackgroundGradientReachesThePixels) {
    Harness h;
    h.step();
    // Bottom edge: the gradient's start colour (215); top edge: close to its end colour (247).
    engine::Color4B bottom = h.pixelAt(engine::Vec2(2, 1));
    // One point below the visible height keeps the sample inside the picture.
    engine::Color4B top = h.pixelAt(engine::Vec2(2, engine::Director::shared().getVisibleSize().height - 1));
    EXPECT_NEAR(bottom.r, 215, 3);
    EXPECT_NEAR(top.r, 247, 3);
    EXPECT_EQ(bottom.r, bottom.g);
}
