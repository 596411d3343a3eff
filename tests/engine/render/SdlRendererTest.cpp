#include <gtest/gtest.h>

#include "engine/platform/sdl/SdlRenderTarget.h"
#include "engine/render/RenderFixture.h"
#include "engine/scene/Sprite.h"

using namespace engine;
using rendertest::RenderTest;

namespace {

class SdlRendererTest : public RenderTest {
  protected:
    const SdlRenderer::Stats& stats() { return offscreen->target()->renderer().lastFrameStats(); }
};

TEST_F(SdlRendererTest, QuadsWithTheSameTextureAndClipGoOutAsOneCall) {
    writeWhiteDot();
    writeSolidPng("red.png", 10, 10, Color4B(255, 0, 0, 255));
    for (int i = 0; i < 50; ++i) {
        Sprite* s = Sprite::create("whiteDot.png", Rect(0, 0, 4, 4));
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
    writeWhiteDot();
    for (int i = 0; i < 3; ++i) scene->addChild(Sprite::create("whiteDot.png", Rect(0, 0, 4, 4)));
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
    writeWhiteDot();
    RefPtr<Texture> texture = TextureCache::shared().addImage("whiteDot.png");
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

}  // namespace
