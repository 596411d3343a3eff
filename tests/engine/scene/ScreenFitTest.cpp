#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/ScreenFit.h"

using namespace engine;

namespace {

const Size kDesign(320, 480);

// One rule for every output: the window, the page and the offscreen surface.
TEST(ScreenFit, AWiderOutputShowsACentredColumnOfTheDesignShapeATallerOneMorePointsDown) {
    struct Case {
        Size frame;
        float visibleH, pixelsPerPoint, originX, originY;
    };
    const Case cases[] = {
        {{400, 600}, 480.0f, 1.25f, 0, 0},           // 2:3: the design itself
        {{800, 600}, 480.0f, 1.25f, 200, 0},         // landscape: a 400-pixel column in the middle
        {{1280, 720}, 480.0f, 1.5f, 400, 0},         // 16:9 landscape: 480 pixels across
        {{1920, 1080}, 480.0f, 2.25f, 600, 0},       // a full-HD screen
        {{405, 720}, 568.888916f, 1.265625f, 0, 0},  // 9:16: fixed width, taller
        {{240, 360}, 480.0f, 0.75f, 0, 0},           // the smallest window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame.width << "x" << c.frame.height);
        const Size visible = ScreenFit::visibleSizeFor(c.frame, kDesign);
        EXPECT_FLOAT_EQ(visible.width, 320.0f);
        EXPECT_FLOAT_EQ(visible.height, c.visibleH);
        const ScreenFit fit = ScreenFit::place(c.frame, visible);
        EXPECT_FLOAT_EQ(fit.pixelsPerPoint, c.pixelsPerPoint);
        EXPECT_EQ(fit.origin, Vec2(c.originX, c.originY));
        EXPECT_EQ(fit.hasBands(), c.originX > 0);
        // The picture's corners map to the visible area's corners.
        const Rect picture = fit.pictureInPixels();
        EXPECT_TRUE(
            fit.pixelToPoint(Vec2(picture.getMinX(), picture.getMaxY())).equalsApprox(Vec2(0, 0), 1e-3f));
        EXPECT_TRUE(fit.pixelToPoint(Vec2(picture.getMaxX(), picture.getMinY()))
                        .equalsApprox(Vec2(320, visible.height), 1e-2f));
    }
}

// Screens are laid out once; a resized window fits the same picture, as large as it goes.
TEST(ScreenFit, AResizedOutputFitsThePictureItWasLaidOutForCentredBothWays) {
    const Size phone = ScreenFit::visibleSizeFor(Size(405, 720), kDesign);  // 320 x 568.9
    const ScreenFit wide = ScreenFit::place(Size(800, 600), phone);
    EXPECT_FLOAT_EQ(wide.pixelsPerPoint, 600.0f / phone.height);
    EXPECT_EQ(wide.origin.y, 0.0f);
    EXPECT_EQ(wide.origin.x, std::floor((800.0f - 320.0f * wide.pixelsPerPoint) * 0.5f + 0.5f));
    // A taller window than the picture: bands above and below.
    const ScreenFit tall = ScreenFit::place(Size(400, 1000), Size(320, 480));
    EXPECT_FLOAT_EQ(tall.pixelsPerPoint, 1.25f);
    EXPECT_EQ(tall.origin, Vec2(0, 200));
    EXPECT_TRUE(tall.hasBands());
    // A click in the middle of the window is the middle of the picture; one in a band lies outside.
    EXPECT_TRUE(tall.pixelToPoint(Vec2(200, 500)).equalsApprox(Vec2(160, 240)));
    EXPECT_LT(tall.pixelToPoint(Vec2(200, 100)).y - 480.0f, 100.0f);
    EXPECT_GT(tall.pixelToPoint(Vec2(200, 100)).y, 480.0f);
    const Rect all = tall.outputInPoints();
    EXPECT_TRUE(all.origin.equalsApprox(Vec2(0, -160)));
    EXPECT_FLOAT_EQ(all.size.height, 800.0f);
}

}  // namespace
