#include <gtest/gtest.h>

#include "engine/render/ImageResampler.h"
#include "engine/render/RenderFixture.h"
#include "engine/scene/Sprite.h"

using namespace engine;
using rendertest::RenderTest;

namespace {

class TextureCacheTest : public RenderTest {};

TEST_F(TextureCacheTest, EachFileIsDecodedOnceAndShrunkToTheOutput) {
    writeSolidPng("tile.png", 50, 30, Color4B(10, 20, 30, 255));
    TextureCache& cache = TextureCache::shared();
    const std::size_t decodedBefore = cache.getDecodeCount();
    Texture* first = cache.addImage("tile.png");
    ASSERT_NE(first, nullptr);
    Sprite* a = Sprite::create("tile.png");
    Sprite* b = Sprite::create("tile.png", Rect(0, 0, 5, 5));
    EXPECT_EQ(a->getTexture(), first);
    EXPECT_EQ(b->getTexture(), first);
    EXPECT_EQ(cache.getDecodeCount() - decodedBefore, 1u);

    // 540 pixels across 320 points: 1.6875 pixels a point, against 5 in the file.
    EXPECT_EQ(first->getOriginalPixelSize(), Size(50, 30));
    EXPECT_EQ(first->getContentSize(), Size(10, 6));
    EXPECT_EQ(first->getPixelsWide(), 17);  // 16.875
    EXPECT_EQ(first->getPixelsHigh(), 10);  // 10.125
    EXPECT_FLOAT_EQ(first->getPixelsPerPoint(), 1.6875f);
}

TEST_F(TextureCacheTest, ImagesAreNeverEnlargedAtLoad) {
    Director::shared().setContentScaleFactor(1.0f);
    writeSolidPng("small.png", 4, 4, Color4B(255, 255, 255, 255));
    Texture* texture = TextureCache::shared().addImage("small.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 4);
    EXPECT_EQ(texture->getContentSize(), Size(4, 4));
}

TEST(ImageResamplerTest, AveragesAreaWeightedByAlpha) {
    Image source;
    source.width = 4;
    source.height = 2;
    source.channels = 4;
    // Left half: opaque red next to fully transparent black. Right half: white and black, both opaque.
    const uint8_t row[] = {255, 0, 0, 255, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 255};
    for (int y = 0; y < 2; ++y) source.pixels.insert(source.pixels.end(), std::begin(row), std::end(row));

    Image out = ImageResampler::resizeArea(source, 2, 1);
    ASSERT_EQ(out.width, 2);
    ASSERT_EQ(out.height, 1);
    const uint8_t* left = out.pixelAt(0, 0);
    // Transparent pixels add coverage, not colour: still pure red, half covered.
    EXPECT_EQ(left[0], 255);
    EXPECT_EQ(left[1], 0);
    EXPECT_NEAR(left[3], 128, 1);
    const uint8_t* right = out.pixelAt(1, 0);
    EXPECT_NEAR(right[0], 128, 1);
    EXPECT_EQ(right[3], 255);
}

TEST(ImageResamplerTest, FractionalFactorsKeepTheAverage) {
    // A 1-pixel checkerboard shrunk by 0.3375: each target pixel covers about 3 x 3 source
    // pixels, so it is near mid grey, and the picture as a whole keeps the average exactly.
    Image source;
    source.width = 50;
    source.height = 50;
    source.channels = 4;
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 50; ++x) {
            uint8_t v = (x + y) % 2 ? 255 : 0;
            source.pixels.insert(source.pixels.end(), {v, v, v, 255});
        }
    }
    Image out = ImageResampler::resizeArea(source, 17, 17);
    double sum = 0;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            ASSERT_NEAR(out.pixelAt(x, y)[0], 128, 20) << x << "," << y;
            ASSERT_EQ(out.pixelAt(x, y)[3], 255);
            sum += out.pixelAt(x, y)[0];
        }
    }
    EXPECT_NEAR(sum / (17 * 17), 127.5, 1.0);
}

}  // namespace
