#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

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

// Mean alpha over each cell of a grid laid over the picture.
std::vector<double> coverageGrid(const AssetImage& image, int cells) {
    std::vector<double> sums(static_cast<std::size_t>(cells * cells), 0.0), counts(sums.size(), 0.0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const std::size_t cell =
                static_cast<std::size_t>((y * cells / image.height()) * cells + x * cells / image.width());
            sums[cell] += image.at(x, y, 3);
            counts[cell] += 1.0;
        }
    }
    for (std::size_t i = 0; i < sums.size(); ++i) sums[i] = counts[i] > 0 ? sums[i] / counts[i] : 0.0;
    return sums;
}

TEST(ImageFiles, EachDensityCopyIsThePictureAtItsZoom) {
    struct Copy {
        const char* folder;
        double zoom;
    };
    const Copy copies[] = {{"x0.25", 0.25}, {"x0.35", 0.35}, {"half", 0.5}, {"x0.7", 0.7}};
    std::vector<std::string> names = imageFiles();
    names.push_back("Helvetica_Neue_Bold.png");
    for (const std::string& name : names) {
        if (name == "whiteDot.png") continue;
        AssetImage full;
        ASSERT_TRUE(full.load(assetPath(name))) << full.error();
        const std::vector<double> expected = coverageGrid(full, 4);
        for (const Copy& copy : copies) {
            SCOPED_TRACE(std::string(copy.folder) + "/" + name);
            AssetImage scaled;
            ASSERT_TRUE(scaled.load(assetPath(std::string(copy.folder) + "/" + name))) << scaled.error();
            // The game takes a copy only at its zoom to a pixel.
            EXPECT_LE(std::abs(scaled.width() - full.width() * copy.zoom), 1.0);
            EXPECT_LE(std::abs(scaled.height() - full.height() * copy.zoom), 1.0);
            // The same coverage overall, and the same shapes in the same places (loosely: edges
            // fall across cells at different pixels in a small copy).
            EXPECT_NEAR(coverageGrid(scaled, 1)[0], coverageGrid(full, 1)[0], 6.0);
            const std::vector<double> got = coverageGrid(scaled, 4);
            for (std::size_t i = 0; i < got.size(); ++i)
                EXPECT_NEAR(got[i], expected[i], 40.0) << "cell " << i;
        }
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
