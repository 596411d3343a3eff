#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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

TEST_F(TextureCacheTest, ASmallOutputDecodesThePicturesHalfSizeCopy) {
    // Full picture red, its half copy green: the colour tells which was decoded.
    std::filesystem::create_directories(dir.path() + "half");
    writeSolidPng("pic.png", 40, 30, Color4B(255, 0, 0, 255));
    writeSolidPng("half/pic.png", 20, 15, Color4B(0, 255, 0, 255));
    writeSolidPng("odd.png", 40, 30, Color4B(255, 0, 0, 255));
    writeSolidPng("half/odd.png", 30, 15, Color4B(0, 255, 0, 255));  // not half as wide: ignored
    TextureCache& cache = TextureCache::shared();

    // 540 pixels across: 1.6875 pixels a point against 5 in the file, so a third of the pixels.
    Texture* small = cache.addImage("pic.png");
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->getOriginalPixelSize(), Size(40, 30));
    EXPECT_EQ(small->getContentSize(), Size(8, 6));
    EXPECT_EQ(small->getPixelsWide(), 14);  // 13.5
    EXPECT_EQ(small->getPixelsHigh(), 10);  // 10.125
    EXPECT_EQ(small->getImage().pixelAt(7, 5)[1], 255);
    EXPECT_EQ(cache.addImage("odd.png")->getImage().pixelAt(7, 5)[0], 255);

    // 1080 across: 3.375 a point, more than half the file's; the full picture.
    Director::shared().setRenderTarget(nullptr);
    offscreen = std::make_unique<OffscreenPlatform>(1080, 1920);
    Texture* large = cache.addImage("pic.png");
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->getPixelsWide(), 27);
    EXPECT_EQ(large->getImage().pixelAt(7, 5)[0], 255);
    EXPECT_EQ(large->getImage().pixelAt(7, 5)[1], 0);
}

// Left to its first use, a picture is the one a load would have decoded (the same copy, the same
// pixels, what they tell), its sizes known at once from the headers; nothing is decoded until a
// picture is drawn or asked for its pixels, and then only that one. Alike whether the cache
// decodes everything on first use or was asked to for these files alone.
TEST_F(TextureCacheTest, APictureDecodedOnFirstUseIsTheOneALoadDecodesAndOnlyWhenUsed) {
    std::filesystem::create_directories(dir.path() + "x0.35");
    std::filesystem::create_directories(dir.path() + "half");
    auto pattern = [](int shift) {
        return [shift](int x, int y) {
            return Color4B(x * 9 + shift, y * 7, 255 - x * 3, 128 + (x + y + shift) % 128);
        };
    };
    writePng("near.png", 40, 30, pattern(0));
    writePng("x0.35/near.png", 14, 11, pattern(1));  // near enough: taken as it is
    writePng("halved.png", 40, 30, pattern(2));
    writePng("half/halved.png", 20, 15, pattern(3));  // larger: shrunk
    writePng("full.png", 50, 30, pattern(4));         // no copy: the file, shrunk
    writePng("odd.png", 40, 30, pattern(5));
    writePng("half/odd.png", 30, 15, pattern(6));  // not half as wide: ignored
    writeSolidPng("flat.png", 20, 20, Color4B(9, 8, 7, 255));
    const std::vector<std::string> files = {"near.png", "halved.png", "full.png", "odd.png", "flat.png"};

    TextureCache& cache = TextureCache::shared();
    struct Loaded {
        Image image;
        Size original;
        bool opaque, solid;
        Color4B colour;
    };
    std::vector<Loaded> eager;
    cache.preload(files);
    for (const std::string& file : files) {
        const Texture* t = cache.getTextureForKey(file);
        ASSERT_NE(t, nullptr) << file;
        eager.push_back(
            {t->getImage(), t->getOriginalPixelSize(), t->isOpaque(), t->isSolid(), t->getSolidColor()});
    }
    struct Restore {
        ~Restore() { TextureCache::shared().setDecodesOnFirstUse(false); }
    } restore;

    const struct {
        const char* how;
        bool everything;  // the cache's own mode, else preloadOnFirstUse() of these files
    } ways[] = {{"every picture on first use", true}, {"these pictures on first use", false}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        cache.removeAllTextures();
        scene->removeAllChildren();
        cache.setDecodesOnFirstUse(way.everything);
        auto load = [&](const std::vector<std::string>& these) {
            if (way.everything)
                cache.preload(these);
            else
                cache.preloadOnFirstUse(these);
        };

        const std::size_t before = cache.getDecodeCount();
        load(files);
        load({"missing.png"});
        EXPECT_EQ(cache.getTextureForKey("missing.png"), nullptr);
        EXPECT_EQ(cache.getDecodeCount(), before);
        for (std::size_t i = 0; i < files.size(); ++i) {
            SCOPED_TRACE(files[i]);
            const Texture* t = cache.getTextureForKey(files[i]);
            ASSERT_NE(t, nullptr);
            EXPECT_FALSE(t->hasPixels());
            EXPECT_EQ(t->getPixelsWide(), eager[i].image.width);
            EXPECT_EQ(t->getPixelsHigh(), eager[i].image.height);
            EXPECT_EQ(t->getOriginalPixelSize(), eager[i].original);
        }
        EXPECT_EQ(cache.getDecodeCount(), before);

        // Drawn: only the drawn picture is decoded, and the output is the eager load's.
        scene->addChild(Sprite::create("near.png"));
        render();
        EXPECT_EQ(cache.getDecodeCount(), before + 1);
        EXPECT_FALSE(cache.getTextureForKey("halved.png")->hasPixels());

        for (std::size_t i = 0; i < files.size(); ++i) {
            SCOPED_TRACE(files[i]);
            const Texture* t = cache.getTextureForKey(files[i]);
            EXPECT_EQ(t->isOpaque(), eager[i].opaque);
            EXPECT_EQ(t->isSolid(), eager[i].solid);
            if (eager[i].solid) EXPECT_EQ(t->getSolidColor(), eager[i].colour);
            const Image& image = t->getImage();
            EXPECT_EQ(image.width, eager[i].image.width);
            EXPECT_EQ(image.height, eager[i].image.height);
            EXPECT_TRUE(image.pixels == eager[i].image.pixels);
        }
        EXPECT_EQ(cache.getDecodeCount(), before + files.size());
    }
}

TEST_F(TextureCacheTest, EachOutputDecodesTheNearestDensityCopyAsItIs) {
    // A 400 x 300 picture (80 x 60 points) and its copies, each its own colour.
    struct Copy {
        const char* folder;
        int width, height;
        Color4B colour;
    };
    const Copy copies[] = {{"x0.25", 100, 75, Color4B(0, 0, 255, 255)},
                           {"x0.35", 140, 105, Color4B(0, 255, 0, 255)},
                           {"half", 200, 150, Color4B(255, 255, 0, 255)},
                           {"x0.7", 280, 210, Color4B(0, 255, 255, 255)}};
    writeSolidPng("art.png", 400, 300, Color4B(255, 0, 0, 255));
    for (const Copy& c : copies) {
        std::filesystem::create_directories(dir.path() + c.folder);
        writeSolidPng(std::string(c.folder) + "/art.png", c.width, c.height, c.colour);
    }
    struct Case {
        int outputWidth;
        int wide, high;  // the texture's pixels
        Color4B colour;  // which copy
    };
    const Case cases[] = {
        {405, 100, 75, copies[0].colour},           // wants 101 x 76
        {540, 140, 105, copies[1].colour},          // wants 135 x 101
        {600, 140, 105, copies[1].colour},          // wants 150 x 113: a little short is fine
        {720, 200, 150, copies[2].colour},          // wants 180 x 135
        {1080, 280, 210, copies[3].colour},         // wants 270 x 203
        {900, 225, 169, copies[3].colour},          // no copy near enough: the next larger, shrunk
        {1600, 400, 300, Color4B(255, 0, 0, 255)},  // the file's own density
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputWidth);
        Director::shared().setRenderTarget(nullptr);
        offscreen = std::make_unique<OffscreenPlatform>(c.outputWidth, c.outputWidth * 16 / 9);
        Texture* texture = TextureCache::shared().addImage("art.png");
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getPixelsWide(), c.wide);
        EXPECT_EQ(texture->getPixelsHigh(), c.high);
        const uint8_t* p = texture->getImage().pixelAt(c.wide / 2, c.high / 2);
        EXPECT_EQ(Color4B(p[0], p[1], p[2], p[3]), c.colour);
        // Whatever was decoded, the picture keeps its size in points.
        EXPECT_EQ(texture->getOriginalPixelSize(), Size(400, 300));
        EXPECT_EQ(texture->getContentSize(), Size(80, 60));
    }
}

TEST_F(TextureCacheTest, PicturesDecodedAheadAreTakenOnlyForTheOutputTheyWereDecodedFor) {
    // The file changes colour after the decoding ahead: the colour tells which decode was used.
    TextureCache& cache = TextureCache::shared();
    writeSolidPng("ahead.png", 50, 30, Color4B(255, 0, 0, 255));
    writeSolidPng("other.png", 50, 30, Color4B(255, 0, 0, 255));
    // This fixture's output: 540 pixels across 320 points, content scale 5.
    cache.prefetch({"ahead.png", "missing.png"}, 5.0f, 540.0f / 320.0f);
    cache.prefetch({"ahead.png", "missing.png"}, 5.0f, 540.0f / 320.0f);  // replaces the first
    cache.finishPrefetch();
    writeSolidPng("ahead.png", 50, 30, Color4B(0, 0, 255, 255));
    const std::size_t decodedBefore = cache.getDecodeCount();
    Texture* ahead = cache.addImage("ahead.png");
    ASSERT_NE(ahead, nullptr);
    EXPECT_EQ(ahead->getImage().pixelAt(3, 3)[0], 255);
    EXPECT_EQ(ahead->getPixelsWide(), 17);
    EXPECT_EQ(ahead->getOriginalPixelSize(), Size(50, 30));
    EXPECT_EQ(cache.getDecodeCount() - decodedBefore, 1u);
    EXPECT_EQ(cache.addImage("missing.png"), nullptr);

    // Decoded ahead for a wider window than the one that came: dropped, the file decoded now.
    cache.prefetch({"other.png"}, 5.0f, 1080.0f / 320.0f);
    cache.finishPrefetch();
    writeSolidPng("other.png", 50, 30, Color4B(0, 0, 255, 255));
    Texture* other = cache.addImage("other.png");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->getImage().pixelAt(3, 3)[2], 255);
    EXPECT_EQ(other->getPixelsWide(), 17);
}

TEST_F(TextureCacheTest, ImagesAreNeverEnlargedAtLoad) {
    Director::shared().setContentScaleFactor(1.0f);
    writeSolidPng("small.png", 4, 4, Color4B(255, 255, 255, 255));
    Texture* texture = TextureCache::shared().addImage("small.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 4);
    EXPECT_EQ(texture->getContentSize(), Size(4, 4));
}

TEST_F(TextureCacheTest, AnAtlasHoldsEachPictureAsItWouldBeAloneWithItsEdgesAround) {
    // Two pictures with a pattern, so a misplaced region or a wrong gutter shows.
    writePng("a.png", 50, 30, [](int x, int y) { return Color4B(x * 5, y * 8, 100, 255); });
    writePng("b.png", 40, 40, [](int x, int y) { return Color4B(200, x * 6, y * 6, 128 + x); });
    TextureCache& cache = TextureCache::shared();
    const std::size_t decodedBefore = cache.getDecodeCount();
    Texture* atlas = cache.addAtlas({"a.png", "b.png", "missing.png"});
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(cache.getDecodeCount() - decodedBefore, 2u);
    EXPECT_EQ(cache.addImage("missing.png"), nullptr);

    struct Alone {
        const char* file;
        Image image;
    };
    // The same files loaded on their own, for comparison.
    std::vector<Alone> alone;
    for (const char* file : {"a.png", "b.png"}) {
        Image decoded;
        ASSERT_TRUE(ImageCodec::shared().decode(dir.path() + file, decoded));
        const int w = static_cast<int>(std::lround(decoded.width * 1.6875f / 5.0f));
        const int h = static_cast<int>(std::lround(decoded.height * 1.6875f / 5.0f));
        alone.push_back({file, ImageResampler::resizeArea(decoded, w, h)});
    }
    const Image& sheet = atlas->getImage();
    for (const Alone& picture : alone) {
        SCOPED_TRACE(picture.file);
        Texture* region = cache.addImage(picture.file);
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(cache.getDecodeCount() - decodedBefore, 2u);
        EXPECT_TRUE(region->isAtlasRegion());
        EXPECT_EQ(region->getDrawnTexture(), atlas);
        EXPECT_EQ(region->getPixelsWide(), picture.image.width);
        EXPECT_EQ(region->getPixelsHigh(), picture.image.height);
        EXPECT_EQ(region->getContentSize(),
                  Size(picture.file[0] == 'a' ? 10 : 8, picture.file[0] == 'a' ? 6 : 8));
        // Its corner texels in the atlas, and every pixel of the region and of the gutter.
        const Vec2 topLeft = region->atlasUv(0, 0), bottomRight = region->atlasUv(1, 1);
        const int x0 = static_cast<int>(std::lround(topLeft.x * sheet.width));
        const int y0 = static_cast<int>(std::lround(topLeft.y * sheet.height));
        EXPECT_EQ(static_cast<int>(std::lround(bottomRight.x * sheet.width)) - x0, picture.image.width);
        EXPECT_EQ(static_cast<int>(std::lround(bottomRight.y * sheet.height)) - y0, picture.image.height);
        const int g = TextureCache::kAtlasGutter;
        ASSERT_GE(x0, g);
        ASSERT_GE(y0, g);
        int wrong = 0;
        for (int y = -g; y < picture.image.height + g; ++y) {
            for (int x = -g; x < picture.image.width + g; ++x) {
                const uint8_t* want = picture.image.pixelAt(std::clamp(x, 0, picture.image.width - 1),
                                                            std::clamp(y, 0, picture.image.height - 1));
                const uint8_t* got = sheet.pixelAt(x0 + x, y0 + y);
                if (std::memcmp(want, got, 4) != 0) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    // Another output size: the whole atlas is made again for it.
    Director::shared().setRenderTarget(nullptr);
    offscreen = std::make_unique<OffscreenPlatform>(1080, 1920);
    Texture* bigger = cache.addImage("a.png");
    ASSERT_NE(bigger, nullptr);
    EXPECT_TRUE(bigger->isAtlasRegion());
    EXPECT_NE(bigger->getDrawnTexture(), atlas);
    EXPECT_EQ(bigger->getPixelsWide(), 34);  // 50 x 3.375 / 5
    EXPECT_EQ(cache.addImage("b.png")->getDrawnTexture(), bigger->getDrawnTexture());

    // The same files asked for again (the next start of the game in this process): the same
    // atlas, nothing decoded.
    writeSolidPng("c.png", 8, 8, Color4B(1, 2, 3, 255));
    Texture* packed = cache.addAtlas({"a.png", "c.png"});
    ASSERT_NE(packed, nullptr);
    const std::size_t decodedPacked = cache.getDecodeCount();
    EXPECT_EQ(cache.addAtlas({"a.png", "c.png"}), packed);
    EXPECT_EQ(cache.getDecodeCount(), decodedPacked);
    EXPECT_EQ(cache.addImage("c.png")->getDrawnTexture(), packed);
}

// Pictures loaded on their own first (a start preloads its screen, then packs the board's) are
// packed as they are, not decoded again: their pixels are handed to the sheet, and one that
// something still holds makes them again, alike, when next read.
TEST_F(TextureCacheTest, PicturesLoadedAloneArePackedAsTheyAreAndOneStillHeldStaysWhole) {
    writePng("a.png", 50, 30, [](int x, int y) { return Color4B(x * 5, y * 8, 100, 255); });
    writePng("b.png", 40, 40, [](int x, int y) { return Color4B(200, x * 6, y * 6, 128 + x); });
    TextureCache& cache = TextureCache::shared();
    cache.preload({"a.png", "b.png"});
    const Image a = cache.getTextureForKey("a.png")->getImage();
    const Image b = cache.getTextureForKey("b.png")->getImage();
    RefPtr<Texture> held(cache.getTextureForKey("b.png"));
    const std::size_t decodedBefore = cache.getDecodeCount();

    Texture* atlas = cache.addAtlas({"a.png", "b.png"});
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(cache.getDecodeCount(), decodedBefore);
    EXPECT_FALSE(held->hasPixels());
    EXPECT_EQ(held->getPixelsWide(), b.width);
    EXPECT_TRUE(held->getImage().pixels == b.pixels);

    const Image& sheet = atlas->getImage();
    for (const auto& [file, image] : {std::pair<const char*, const Image&>{"a.png", a}, {"b.png", b}}) {
        SCOPED_TRACE(file);
        Texture* region = cache.addImage(file);
        ASSERT_NE(region, nullptr);
        ASSERT_TRUE(region->isAtlasRegion());
        ASSERT_EQ(region->getPixelsWide(), image.width);
        ASSERT_EQ(region->getPixelsHigh(), image.height);
        const int x0 = static_cast<int>(std::lround(region->atlasUv(0, 0).x * sheet.width));
        const int y0 = static_cast<int>(std::lround(region->atlasUv(0, 0).y * sheet.height));
        int wrong = 0;
        for (int y = 0; y < image.height; ++y)
            wrong += std::memcmp(image.pixelAt(0, y), sheet.pixelAt(x0, y0 + y), image.pitch()) != 0;
        EXPECT_EQ(wrong, 0);
    }
}

// A tall picture and two small ones: packed beside it they would leave most of a wide sheet
// empty; below it, in a narrow one, the sheet has half the pixels. Each picture is still whole.
TEST_F(TextureCacheTest, AnAtlasSheetIsThePowerOfTwoOfFewestPixelsThatHoldsItsPictures) {
    writePng("tall.png", 150, 1500, [](int x, int y) { return Color4B(x, y % 256, 7, 255); });
    writePng("square.png", 150, 150, [](int x, int y) { return Color4B(9, x, y, 255); });
    writePng("small.png", 120, 120, [](int x, int y) { return Color4B(y, 3, x, 200); });
    TextureCache& cache = TextureCache::shared();
    Texture* atlas = cache.addAtlas({"tall.png", "square.png", "small.png"});
    ASSERT_NE(atlas, nullptr);
    // At 0.3375 of their size and 2 pixels around each: 55 x 510, 55 x 55 and 45 x 45. Side by
    // side they take 256 x 512; one under another 64 x 1024.
    EXPECT_EQ(atlas->getPixelsWide(), 64);
    EXPECT_EQ(atlas->getPixelsHigh(), 1024);
    const Image& sheet = atlas->getImage();
    for (const char* file : {"tall.png", "square.png", "small.png"}) {
        SCOPED_TRACE(file);
        Image decoded;
        ASSERT_TRUE(ImageCodec::shared().decode(dir.path() + file, decoded));
        const Image alone =
            ImageResampler::resizeArea(decoded, static_cast<int>(std::lround(decoded.width * 0.3375f)),
                                       static_cast<int>(std::lround(decoded.height * 0.3375f)));
        const Texture* region = cache.addImage(file);
        ASSERT_NE(region, nullptr);
        ASSERT_EQ(region->getAtlas(), atlas);
        const Vec2 topLeft = region->atlasUv(0, 0);
        const int x0 = static_cast<int>(std::lround(topLeft.x * sheet.width));
        const int y0 = static_cast<int>(std::lround(topLeft.y * sheet.height));
        ASSERT_LE(x0 + alone.width, sheet.width);
        ASSERT_LE(y0 + alone.height, sheet.height);
        int wrong = 0;
        for (int y = 0; y < alone.height; ++y)
            if (std::memcmp(alone.pixelAt(0, y), sheet.pixelAt(x0, y0 + y), alone.pitch()) != 0) ++wrong;
        EXPECT_EQ(wrong, 0);
    }
}

// The streaming resampler against the plain formula: every target pixel the alpha-weighted mean
// of the source area it covers, for shrinking, enlarging and odd ratios in each direction.
TEST(ImageResamplerTest, MatchesTheAreaMeanForAnyRatio) {
    Image source;
    source.width = 37;
    source.height = 23;
    source.channels = 4;
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < source.width; ++x) {
            source.pixels.insert(
                source.pixels.end(),
                {static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 11),
                 static_cast<uint8_t>((x * y) % 256), static_cast<uint8_t>(x % 3 == 0 ? 0 : 60 + y * 8)});
        }
    }
    const int sizes[][2] = {{12, 8}, {5, 23}, {37, 4}, {1, 1}, {50, 30}, {19, 17}};
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const Image out = ImageResampler::resizeArea(source, w, h);
        const double sx = static_cast<double>(source.width) / w, sy = static_cast<double>(source.height) / h;
        int worst = 0;
        for (int ty = 0; ty < h; ++ty) {
            for (int tx = 0; tx < w; ++tx) {
                double sum[4] = {0, 0, 0, 0};
                for (int y = 0; y < source.height; ++y) {
                    const double oy = std::min<double>((ty + 1) * sy, y + 1) - std::max<double>(ty * sy, y);
                    if (oy <= 0) continue;
                    for (int x = 0; x < source.width; ++x) {
                        const double ox =
                            std::min<double>((tx + 1) * sx, x + 1) - std::max<double>(tx * sx, x);
                        if (ox <= 0) continue;
                        const uint8_t* p = source.pixelAt(x, y);
                        const double a = p[3] / 255.0, weight = ox * oy / (sx * sy);
                        for (int c = 0; c < 3; ++c) sum[c] += p[c] * a * weight;
                        sum[3] += a * 255.0 * weight;
                    }
                }
                const uint8_t* got = out.pixelAt(tx, ty);
                for (int c = 0; c < 4; ++c) {
                    const double want = c < 3 ? (sum[3] > 0 ? sum[c] * 255.0 / sum[3] : 0.0) : sum[3];
                    worst = std::max(worst, static_cast<int>(std::lround(std::fabs(want - got[c]))));
                }
            }
        }
        EXPECT_LE(worst, 1);
    }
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
