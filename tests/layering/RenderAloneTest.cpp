// Built against the render library alone: no scene, no platform, no SDL. The texture cache works
// from what it is told (the installed codec, the output scale set from outside).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/base/AutoreleasePool.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/ImageResampler.h"
#include "engine/render/TextureCache.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

// Hands out solid pictures of a size named in the file's first line, counts what it was asked.
class PictureCodec : public ImageCodec {
  public:
    bool decode(const std::string& path, Image& out) override {
        ++decoded;
        int w = 0, h = 0;
        const std::string text = FileUtils::shared().getStringFromFile(path);
        if (std::sscanf(text.c_str(), "%d %d", &w, &h) != 2) return false;
        out.width = w;
        out.height = h;
        out.channels = 4;
        out.pixels.assign(static_cast<std::size_t>(w * h * 4), 200);
        return true;
    }
    bool encodePng(const Image&, const std::string&) override { return false; }
    int decoded = 0;
};

class RenderAloneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        codec = static_cast<PictureCodec*>(&ImageCodec::install(std::make_unique<PictureCodec>()));
        TextureCache::shared().removeAllTextures();
    }
    void TearDown() override {
        TextureCache::shared().removeAllTextures();
        // No director here to drain the pool at the end of a frame.
        AutoreleasePool::shared().drain();
        TextureCache::shared().setOutputScale(1.0f, 1.0f);
        ImageCodec::install(nullptr);
    }
    std::string picture(const std::string& name, int w, int h) {
        const std::string path = dir.path() + name;
        FileUtils::shared().writeStringToFile(std::to_string(w) + " " + std::to_string(h), path);
        return path;
    }
    testsupport::TempDir dir;
    PictureCodec* codec = nullptr;
};

TEST_F(RenderAloneTest, TheCacheShrinksByTheScaleItIsToldAndReadsThroughTheInstalledCodec) {
    const std::string file = picture("a.txt", 100, 50);
    TextureCache& cache = TextureCache::shared();
    // Five file pixels a point, two output pixels a point: 100 x 50 becomes 40 x 20.
    cache.setOutputScale(5.0f, 2.0f);
    Texture* texture = cache.addImage(file);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(codec->decoded, 1);
    EXPECT_EQ(texture->getPixelsWide(), 40);
    EXPECT_EQ(texture->getPixelsHigh(), 20);
    EXPECT_EQ(texture->getContentSize(), Size(20, 10));
    EXPECT_EQ(cache.addImage(file), texture);
    EXPECT_EQ(codec->decoded, 1);

    // Another output size: made again at the new one.
    cache.setOutputScale(5.0f, 4.0f);
    Texture* again = cache.addImage(file);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getPixelsWide(), 80);
    EXPECT_EQ(codec->decoded, 2);
}

TEST_F(RenderAloneTest, WithoutACodecNothingLoads) {
    ImageCodec::install(nullptr);
    EXPECT_FALSE(ImageCodec::isInstalled());
    EXPECT_EQ(TextureCache::shared().addImage(picture("b.txt", 4, 4)), nullptr);
    Image image;
    image.width = image.height = 1;
    image.pixels.assign(4, 0);
    EXPECT_FALSE(ImageCodec::shared().encodePng(image, dir.path() + "b.png"));
}

}  // namespace
