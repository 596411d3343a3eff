#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "engine/platform/sdl/SdlRenderTarget.h"
#include "engine/render/RenderFixture.h"
#include "engine/scene/LayerGradient.h"
#include "engine/scene/Sprite.h"

using namespace engine;
using rendertest::RenderTest;
using testsupport::near;

namespace {

class SdlRendererTest : public RenderTest {
  protected:
    const SdlRenderer::Stats& stats() { return offscreen->target()->renderer().lastFrameStats(); }
    // A picture of two colours, still two once shrunk: drawn textured (a picture of one colour
    // may be filled instead).
    void writeDots() {
        writePng("dots.png", 20, 20, [](int x, int) {
            return x < 10 ? Color4B(255, 255, 255, 255) : Color4B(200, 200, 200, 255);
        });
    }
};

TEST_F(SdlRendererTest, QuadsWithTheSameTextureAndClipGoOutAsOneCall) {
    writeDots();
    // Red with one darker column, so it is drawn as a texture.
    writePng("red.png", 10, 10, [](int x, int) { return Color4B(x == 0 ? 200 : 255, 0, 0, 255); });
    for (int i = 0; i < 50; ++i) {
        Sprite* s = Sprite::create("dots.png", Rect(0, 0, 4, 4));
        s->setPosition(static_cast<float>(i * 5), 100);
        s->setRotation(static_cast<float>(i * 7));
        s->setColor(Color3B(static_cast<uint8_t>(i * 5), 100, 200));
        scene->addChild(s);
    }
    render();
    EXPECT_EQ(stats().quads, 50u);
    EXPECT_EQ(stats().geometryCalls, 1u);

    // A texture change or a clip change starts a new call; untextured quads batch among themselves.
    scene->addChild(Sprite::create("red.png"));
    scene->addChild(Sprite::create("red.png"));
    auto* clip = rendertest::ClipNode::create(Rect(0, 0, 10, 10));
    clip->addChild(Sprite::create("red.png"));
    scene->addChild(clip);
    scene->addChild(rendertest::SolidNode::create(Size(5, 5), Color3B(1, 2, 3)));
    scene->addChild(rendertest::SolidNode::create(Size(5, 5), Color3B(1, 2, 3)));
    render();
    EXPECT_EQ(stats().quads, 55u);
    EXPECT_EQ(stats().geometryCalls, 4u);
}

TEST_F(SdlRendererTest, TexturesUploadOncePerRenderer) {
    writeDots();
    for (int i = 0; i < 3; ++i) scene->addChild(Sprite::create("dots.png", Rect(0, 0, 4, 4)));
    render();
    EXPECT_EQ(stats().uploads, 1u);
    render();
    EXPECT_EQ(stats().uploads, 0u);
    EXPECT_EQ(offscreen->target()->renderer().uploadedTextureCount(), 1u);

    // A second renderer draws the same texture with its own copy.
    {
        OffscreenPlatform other(60, 60);
        other.renderNow();
        EXPECT_EQ(other.target()->renderer().lastFrameStats().uploads, 1u);
        EXPECT_EQ(other.target()->renderer().uploadedTextureCount(), 1u);
        Director::shared().setRenderTarget(offscreen->target());
    }
    render();
    EXPECT_EQ(stats().uploads, 0u);
}

// Once a renderer holds its copy, the decoded pixels go (a file's picture, an atlas, a gradient
// alike); another renderer later draws the very same picture from pixels made again, and a
// picture made in code, with nothing to make it again from, keeps its pixels.
TEST_F(SdlRendererTest, DecodedPixelsGoOnceUploadedAndComeBackAlikeForAnotherRenderer) {
    writePng("pattern.png", 60, 40, [](int x, int y) { return Color4B(x * 4, y * 6, 90, 200 + x % 50); });
    writePng("second.png", 30, 30, [](int x, int y) { return Color4B(250 - x * 8, 40, y * 8, 255); });
    struct Case {
        const char* what;
        std::function<const Texture*()> make;  // adds its sprite or layer to the scene
        bool released;
    };
    const Case cases[] = {
        {"a picture of its own",
         [&] {
             Sprite* s = Sprite::create("pattern.png");
             scene->addChild(s);
             return s->getTexture()->getDrawnTexture();
         },
         true},
        {"an atlas",
         [&] {
             TextureCache::shared().addAtlas({"second.png", "pattern.png"});
             Sprite* s = Sprite::create("second.png");
             scene->addChild(s);
             return s->getTexture()->getDrawnTexture();
         },
         true},
        {"a gradient",
         [&] {
             auto* layer = LayerGradient::create(Color4B(10, 200, 30, 255), Color4B(240, 20, 120, 255));
             scene->addChild(layer);
             render();  // made as it is first drawn
             return layer->getGradientTexture();
         },
         true},
        {"a picture made in code",
         [&] {
             Image image;
             image.width = image.height = 8;
             image.pixels.assign(8 * 8 * 4, 0);
             for (std::size_t i = 0; i < image.pixels.size(); ++i)
                 image.pixels[i] = static_cast<uint8_t>(i * 7);
             Texture* texture = Texture::create(std::move(image), Size(8, 8), 1.0f);
             scene->addChild(Sprite::createWithTexture(texture));
             return texture;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene->removeAllChildren();
        TextureCache::shared().removeAllTextures();
        RefPtr<Texture> texture(const_cast<Texture*>(c.make()));
        ASSERT_NE(texture.get(), nullptr);
        const Image before = texture->getImage();
        ASSERT_FALSE(before.empty());
        render();
        Image first;
        ASSERT_TRUE(offscreen->target()->renderer().readPixels(first));
        // (The gradient was uploaded as it was made, and read back above.)
        if (stats().uploads > 0) EXPECT_EQ(texture->hasPixels(), !c.released);

        // Another renderer: the same pixels made again, uploaded, let go again; the same picture.
        {
            OffscreenPlatform other(540, 960);
            other.renderNow();
            EXPECT_EQ(other.target()->renderer().lastFrameStats().uploads, 1u);
            Image second;
            ASSERT_TRUE(other.target()->renderer().readPixels(second));
            EXPECT_TRUE(second.pixels == first.pixels);
            EXPECT_EQ(texture->hasPixels(), !c.released);
            Director::shared().setRenderTarget(offscreen->target());
        }
        // Read again, they are what they were.
        const Image& again = texture->getImage();
        EXPECT_EQ(again.width, before.width);
        EXPECT_EQ(again.height, before.height);
        EXPECT_TRUE(again.pixels == before.pixels);
    }
}

// An upright gradient's picture is one pixel across; stretched over the output by the software
// renderer it still gives each row the colour at its centre, from edge to edge.
TEST_F(SdlRendererTest, AnUprightGradientFillsEveryRowEdgeToEdge) {
    const Color4B top(250, 20, 120, 255), bottom(10, 200, 30, 255);
    scene->addChild(LayerGradient::create(top, bottom));  // down: the start colour at the top
    render();
    Image out;
    ASSERT_TRUE(offscreen->target()->renderer().readPixels(out));
    ASSERT_EQ(out.width, 540);
    ASSERT_EQ(out.height, 960);
    int wrongRows = 0;
    for (int y = 0; y < out.height; ++y) {
        const float t = (static_cast<float>(y) + 0.5f) / static_cast<float>(out.height);
        const Color4B want(static_cast<uint8_t>(std::lround(top.r + (bottom.r - top.r) * t)),
                           static_cast<uint8_t>(std::lround(top.g + (bottom.g - top.g) * t)),
                           static_cast<uint8_t>(std::lround(top.b + (bottom.b - top.b) * t)), 255);
        bool right = true;
        for (int x = 0; x < out.width; ++x) {
            const uint8_t* p = out.pixelAt(x, y);
            right = right && near(Color4B(p[0], p[1], p[2], 255), want, 1);
        }
        if (!right) ++wrongRows;
    }
    EXPECT_EQ(wrongRows, 0);
}

// A picture taller than the rows converted at once to the renderer's pixel order arrives whole,
// each row where it belongs: drawn texel for texel, the output is the picture.
TEST_F(SdlRendererTest, APictureOfManyRowsIsUploadedRowForRow) {
    const float ppp = 540.0f / 320.0f;  // the output's pixels per point
    for (const int height : {1, 255, 256, 257, 900}) {
        SCOPED_TRACE(height);
        scene->removeAllChildren();
        Image image;
        image.width = 64;
        image.height = height;
        image.channels = 4;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const uint8_t r = static_cast<uint8_t>(y), g = static_cast<uint8_t>(y >> 8);
                image.pixels.insert(image.pixels.end(), {r, g, static_cast<uint8_t>(x * 4), 255});
            }
        }
        const Image want = image;
        Texture* texture = Texture::create(
            std::move(image),
            Size(64.0f * kContentScale / ppp, static_cast<float>(height) * kContentScale / ppp), ppp);
        Sprite* sprite = Sprite::createWithTexture(texture);
        sprite->setAnchorPoint(Vec2(0, 0));
        sprite->setPosition(Vec2(0, 0));
        scene->addChild(sprite);
        render();
        Image out;
        ASSERT_TRUE(offscreen->target()->renderer().readPixels(out));
        int wrongRows = 0;
        for (int y = 0; y < height; ++y) {
            bool right = true;
            for (int x = 0; x < want.width; ++x) {
                const uint8_t* got = out.pixelAt(x, out.height - height + y);
                right = right && std::memcmp(got, want.pixelAt(x, y), 3) == 0;
            }
            if (!right) ++wrongRows;
        }
        EXPECT_EQ(wrongRows, 0);
    }
}

TEST_F(SdlRendererTest, TextureAndRendererMayGoInEitherOrder) {
    writeDots();
    RefPtr<Texture> texture = TextureCache::shared().addImage("dots.png");
    scene->addChild(Sprite::createWithTexture(texture.get(), Rect(0, 0, 4, 4)));
    render();
    EXPECT_NE(texture->backendHandle().handle, nullptr);

    // The renderer goes first: the texture's slot is emptied, not left dangling.
    offscreen.reset();
    EXPECT_EQ(texture->backendHandle().handle, nullptr);

    // The texture goes first: the renderer forgets it.
    offscreen = std::make_unique<OffscreenPlatform>(540, 960);
    render();
    EXPECT_EQ(offscreen->target()->renderer().uploadedTextureCount(), 1u);
    scene->removeAllChildren();
    AutoreleasePool::shared().drain();
    TextureCache::shared().removeAllTextures();
    texture = nullptr;
    EXPECT_EQ(offscreen->target()->renderer().uploadedTextureCount(), 0u);
    render();
}

// Confetti from a one-pixel dot: the software renderer fills them (no texture to upload or
// sample) and the picture is the same: the tint times the dot's colour, its alpha included.
TEST_F(SdlRendererTest, PicturesOfOneColourAreFilledWithThatColour) {
    addBackground(Color3B(0, 0, 0));
    writeSolidPng("dot.png", 1, 1, Color4B(255, 128, 255, 255));
    writeSolidPng("faint.png", 1, 1, Color4B(255, 255, 255, 128));
    Sprite* piece = Sprite::create("dot.png");
    piece->setScale(200.0f, 100.0f);  // 40 x 20 points
    piece->setRotation(30);
    piece->setColor(Color3B(200, 100, 50));
    piece->setPosition(100, 100);
    scene->addChild(piece);
    Sprite* faint = Sprite::create("faint.png");
    faint->setScale(100.0f, 100.0f);
    faint->setPosition(200, 200);
    scene->addChild(faint);
    render();
    EXPECT_EQ(stats().uploads, 0u);
    EXPECT_PRED3(near, pixelAt(100, 100), Color4B(200, 50, 50, 255), 1);
    EXPECT_PRED3(near, pixelAt(200, 200), Color4B(128, 128, 128, 255), 1);
    // Rotated: a corner of its bounding box stays black.
    EXPECT_PRED3(near, pixelAt(81, 91), Color4B(0, 0, 0, 255), 0);
}

// Pictures packed in one atlas draw in one call however they alternate, and each shows only its
// own pixels, up to its edges.
TEST_F(SdlRendererTest, PicturesOfOneAtlasBatchWhenTheyAlternate) {
    addBackground(Color3B(0, 0, 0));
    // 40 x 40 pixels (8 x 8 points), each with a one-pixel border of its own colour's shade.
    auto picture = [this](const std::string& name, Color4B inside, Color4B border) {
        writePng(name, 40, 40,
                 [=](int x, int y) { return x == 0 || y == 0 || x == 39 || y == 39 ? border : inside; });
    };
    picture("red.png", Color4B(255, 0, 0, 255), Color4B(128, 0, 0, 255));
    picture("green.png", Color4B(0, 255, 0, 255), Color4B(0, 128, 0, 255));
    ASSERT_NE(TextureCache::shared().addAtlas({"red.png", "green.png"}), nullptr);
    for (int i = 0; i < 20; ++i) {
        Sprite* s = Sprite::create(i % 2 ? "green.png" : "red.png");
        s->setScale(4.0f);  // 32 x 32 points
        s->setAnchorPoint({0, 0});
        s->setPosition(static_cast<float>(i % 8) * 40.0f, static_cast<float>(i / 8) * 40.0f + 20.0f);
        if (i == 5) s->setRotation(10);  // one on the triangle path too
        scene->addChild(s);
    }
    render();
    EXPECT_EQ(stats().quads, 21u);  // with the background
    EXPECT_EQ(stats().geometryCalls, 2u);
    EXPECT_EQ(stats().uploads, 1u);
    for (int i : {0, 1, 2, 3, 8, 9}) {
        SCOPED_TRACE(i);
        const float x = static_cast<float>(i % 8) * 40.0f, y = static_cast<float>(i / 8) * 40.0f + 20.0f;
        const bool green = i % 2;
        const Color4B inside = green ? Color4B(0, 255, 0, 255) : Color4B(255, 0, 0, 255);
        EXPECT_PRED3(near, pixelAt(x + 16, y + 16), inside, 2);
        // Half a point inside each edge: the picture's own darker border, never the neighbour's.
        for (Vec2 edge : {Vec2(x + 0.5f, y + 16), Vec2(x + 31.5f, y + 16), Vec2(x + 16, y + 0.5f),
                          Vec2(x + 16, y + 31.5f)}) {
            const Color4B c = pixelAt(edge.x, edge.y);
            EXPECT_EQ(green ? c.r : c.g, 0) << edge.x << "," << edge.y;
            EXPECT_GE(green ? c.g : c.r, 120) << edge.x << "," << edge.y;
        }
    }
}

}  // namespace
