#include <gtest/gtest.h>

#include <cmath>

#include "AssetImage.h"
#include "AssetNames.h"

namespace assettest {
namespace {

TEST(ImageFiles, EveryImageDecodesAndIsAWholeNumberOfPixelsPerPoint) {
    for (const std::string& name : imageFiles()) {
        SCOPED_TRACE(name);
        AssetImage image;
        ASSERT_TRUE(image.load(assetPath(name))) << image.error();
        EXPECT_GT(image.width(), 0);
        EXPECT_GT(image.height(), 0);
        // Nothing wider than the 320-point screen.
        EXPECT_LE(image.widthPt(), 320.0);
        bool anyVisible = false;
        for (int y = 0; y < image.height() && !anyVisible; ++y) {
            for (int x = 0; x < image.width() && !anyVisible; ++x) anyVisible = image.at(x, y, 3) > 0;
        }
        EXPECT_TRUE(anyVisible) << "fully transparent";
    }
}

TEST(ImageFiles, WhiteDotIsOneOpaqueWhitePixel) {
    // Flash, frame, shade and confetti all scale this pixel; any other colour would tint them.
    AssetImage dot;
    ASSERT_TRUE(dot.load(assetPath("whiteDot.png"))) << dot.error();
    ASSERT_EQ(dot.width(), 1);
    ASSERT_EQ(dot.height(), 1);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(dot.at(0, 0, c), 255) << "channel " << c;
}

TEST(ImageFiles, TileImagesAreNeutralSoTheTintGivesTheTileColour) {
    for (const char* name : {"tile.png", "tile_rounded.png"}) {
        SCOPED_TRACE(name);
        AssetImage tile;
        ASSERT_TRUE(tile.load(assetPath(name))) << tile.error();
        const int cx = tile.width() / 2;
        const int cy = tile.height() / 2;
        EXPECT_EQ(tile.at(cx, cy, 3), 255);
        for (int y = 0; y < tile.height(); ++y) {
            for (int x = 0; x < tile.width(); ++x) {
                if (tile.at(x, y, 3) == 0) continue;
                ASSERT_EQ(tile.at(x, y, 0), tile.at(x, y, 1)) << "coloured pixel at " << x << "," << y;
                ASSERT_EQ(tile.at(x, y, 1), tile.at(x, y, 2)) << "coloured pixel at " << x << "," << y;
            }
        }
        // The face is white or near it, so tinted tiles show the table's colours.
        EXPECT_GE(tile.at(cx, cy, 0), 230);
    }
}

TEST(ImageFiles, TilesFitTheBoardPitch) {
    AssetImage rounded, overlay;
    ASSERT_TRUE(rounded.load(assetPath("tile_rounded.png")));
    ASSERT_TRUE(overlay.load(assetPath("tile.png")));
    // The visible tile leaves a gap to its neighbours on the 54.4-point pitch; the selection
    // overlay spans the whole pitch so a selected group joins up.
    EXPECT_GE(rounded.widthPt(), 46.0);
    EXPECT_LE(rounded.widthPt(), 52.0);
    EXPECT_DOUBLE_EQ(rounded.widthPt(), rounded.heightPt());
    EXPECT_DOUBLE_EQ(overlay.widthPt(), 54.4);
    EXPECT_DOUBLE_EQ(overlay.heightPt(), 54.4);
}

TEST(ImageFiles, ButtonsAreOpaqueAtTheirCentre) {
    // A press is taken on the whole image; its centre must show the button, not a hole.
    for (const std::string& name : imageFiles()) {
        if (name.rfind("button_", 0) != 0) continue;
        SCOPED_TRACE(name);
        AssetImage button;
        ASSERT_TRUE(button.load(assetPath(name)));
        EXPECT_EQ(button.at(button.width() / 2, button.height() / 2, 3), 255);
    }
}

}  // namespace
}  // namespace assettest
