#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/render/Image.h"
#include "engine/scene/Director.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/Button.h"
#include "screens/MenuNode.h"
#include "support/AppHarness.h"

namespace {

using engine::Color4B;
using testsupport::AppHarness;

Color4B pixel(const engine::Image& image, int x, int y) {
    const uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * image.channels];
    return Color4B(p[0], p[1], p[2], 255);
}

// A landscape output shows the game exactly as a 2:3 one does, in a centred column, with the
// sides in the background's own colours: the menu of an 800 x 600 run against a 400 x 600 run.
TEST(WindowShape, ALandscapeOutputShowsTheTwoByThreeGameInACentredColumn) {
    engine::Image column;
    {
        AppHarness narrow(7, 400, 600);
        ASSERT_TRUE(narrow.launch());
        narrow.wait(1.0);
        column = narrow.picture();
    }
    AppHarness wide(7, 800, 600);
    ASSERT_TRUE(wide.launch());
    wide.wait(1.0);
    EXPECT_EQ(engine::Director::shared().getVisibleSize(), engine::Size(320, 480));
    const engine::Image landscape = wide.picture();
    ASSERT_EQ(column.width, 400);
    ASSERT_EQ(landscape.width, 800);
    int differing = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 400; ++x) {
            const Color4B a = pixel(column, x, y), b = pixel(landscape, x + 200, y);
            if (std::abs(a.r - b.r) > 2 || std::abs(a.g - b.g) > 2 || std::abs(a.b - b.b) > 2) ++differing;
        }
    EXPECT_EQ(differing, 0);
    // The sides: the background's grey blend, light at the top, darker at the bottom, and the
    // same as the column's edge at every height.
    for (int y : {5, 300, 540}) {
        SCOPED_TRACE(y);
        const Color4B side = pixel(landscape, 30, y), edge = pixel(column, 0, y);
        EXPECT_EQ(side.r, side.g);
        EXPECT_NEAR(side.r, edge.r, 3);
        EXPECT_EQ(pixel(landscape, 30, y), pixel(landscape, 770, y));
    }
    EXPECT_GT(pixel(landscape, 30, 5).r, 240);
    EXPECT_LT(pixel(landscape, 30, 540).r, 222);

    // The buttons answer where they are drawn: New Game opens the first tutorial.
    wide.tapNode(wide.menu().getStartButton());
    wide.wait(1.0);
    EXPECT_TRUE(wide.settings().getBoolForKey("qv_tutorialAlreadyShown", false));
}

}  // namespace
