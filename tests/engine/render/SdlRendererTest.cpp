#include <gtest/gtest.h>

#include "engine/platform/sdl/SdlRenderTarget.h"
#include "engine/render/RenderFixture.h"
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
