/*
 * Checks that a window target presents a still picture once and presents again only after a
 * change, a requested repaint or a capture. The fixture puts a software renderer on a memory
 * surface and installs its target in the shared Director, so stepping frames draws the scene into
 * it and the tests compare growth in its counters. The snapshot test works on bare draw lists,
 * editing copies and asking whether they still match.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/scene/actions/Actions.h"
#include "engine/platform/sdl/SdlRenderTarget.h"
#include "engine/render/DrawListSnapshot.h"
#include "engine/render/RenderFixture.h"
#include "engine/render/Texture.h"
#include "engine/scene/Sprite.h"

using namespace engine;
using rendertest::RenderTest;

namespace {

// The window's target (every frame offered, only changed pictures shown) on a surface of its own,
// so presents can be counted without a display.
class WindowTargetTest : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface_, nullptr);
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(renderer_, nullptr);
        window = std::make_unique<SdlRenderTarget>(renderer_, SdlRenderTarget::Mode::EVERY_FRAME);
        Director::shared().setRenderTarget(window.get());

        addBackground(Color3B(20, 40, 60));
        writeWhiteDot();
        writeSolidPng("red.png", 10, 10, Color4B(255, 0, 0, 255));
        sprite = Sprite::create("whiteDot.png", Rect(0, 0, 40, 40));
        sprite->setPosition(100, 100);
        scene->addChild(sprite);
    }
    // Points the Director back at the offscreen target before the window target is destroyed, and
    // destroys the renderer before the surface it draws on. The null checks matter because
    // googletest runs TearDown() even when an ASSERT has ended SetUp() early.
    void TearDown() override {
        Director::shared().setRenderTarget(offscreen->target());
        window.reset();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (surface_) SDL_FreeSurface(surface_);
        RenderTest::TearDown();
    }

    // Presents made by stepping `frames` frames.
    std::uint64_t presentsOver(int frames) {
        const std::uint64_t before = window->presentedFrames();
        Director::shared().stepFrames(frames);
        return window->presentedFrames() - before;
    }

    std::unique_ptr<SdlRenderTarget> window;
    Sprite* sprite = nullptr;

  private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

TEST_F(WindowTargetTest, AStillSceneIsShownOnceAndEveryChangeOnceMore) {
    // The first frame has no earlier picture to equal, so it is presented; the next 30 repeat it.
    EXPECT_EQ(presentsOver(1), 1u);
    EXPECT_EQ(presentsOver(30), 0u);
    // Frames still run while nothing is drawn.
    EXPECT_EQ(window->unchangedFrames(), 30u);

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    Node* added = nullptr;
    // The cases run in order on one scene, each starting from what the last one left: "shown"
    // needs "hidden" before it, and "child removed" uses the pointer that "child added" stored.
    const Case cases[] = {
        {"moved", [&] { sprite->setPosition(101, 100); }},
        {"scaled", [&] { sprite->setScale(1.5f); }},
        {"rotated", [&] { sprite->setRotation(10.0f); }},
        {"tinted", [&] { sprite->setColor(Color3B(0, 255, 0)); }},
        {"faded", [&] { sprite->setOpacity(100); }},
        {"another picture", [&] { sprite->setTexture("red.png"); }},
        {"hidden", [&] { sprite->setVisible(false); }},
        {"shown", [&] { sprite->setVisible(true); }},
        {"child added",
         [&] {
             added = rendertest::SolidNode::create(Size(10, 10), Color3B(1, 2, 3));
             scene->addChild(added);
         }},
        {"child removed", [&] { added->removeFromParent(); }},
        {"reordered", [&] { sprite->setLocalZOrder(-200); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(presentsOver(1), 1u);
        EXPECT_EQ(presentsOver(5), 0u);
    }
}

TEST_F(WindowTargetTest, AnActionIsShownEveryFrameItMovesAndNotAfter) {
    // Uses up the first present of the still scene so that it isn't counted below.
    presentsOver(1);
    // Ten frames of movement at 1/60 s each.
    sprite->runAction(MoveBy::create(10.0f / 60.0f, Vec2(50, 0)));
    // 50 points over ten frames is 5 points a frame, so no two pictures are equal.
    EXPECT_EQ(presentsOver(10), 10u);
    EXPECT_EQ(presentsOver(10), 0u);
    // A delay moves nothing, so it shows nothing.
    sprite->runAction(DelayTime::create(0.5f));
    // 20 frames last about 0.33 s, so the 0.5 s delay runs throughout.
    EXPECT_EQ(presentsOver(20), 0u);
}

TEST_F(WindowTargetTest, CapturesAndRepaintsDrawAStillSceneAfresh) {
    presentsOver(5);
    const std::uint64_t drawn = window->drawnFrames();

    window->drawNextFrame();  // the window was exposed
    EXPECT_EQ(presentsOver(1), 1u);
    EXPECT_EQ(presentsOver(3), 0u);

    bool done = false, ok = false;
    const std::string path = dir.path() + "still.png";
    Director::shared().captureScreen(path, [&](bool succeeded, const std::string&) {
        done = true;
        ok = succeeded;
    });
    EXPECT_EQ(presentsOver(1), 1u);
    // One draw for the repaint and one for the capture; the three still frames between them add
    // none.
    EXPECT_EQ(window->drawnFrames(), drawn + 2);
    // Alternates waiting for the file with stepping a frame until the callback has run. The limit
    // of 100 rounds turns a lost callback into a failed assertion instead of a hang.
    for (int i = 0; i < 100 && !done; ++i) {
        window->waitForCaptures();
        Director::shared().stepFrame();
    }
    ASSERT_TRUE(done);
    ASSERT_TRUE(ok);
    Image image;
    ASSERT_TRUE(ImageCodec::shared().decode(path, image));
    ASSERT_EQ(image.width, 540);
    // The background, and the white sprite around (100, 100) points = (168, 800) pixels.
    const uint8_t* corner = image.pixelAt(5, 5);
    // Red 20 and blue 60 differ, so swapped channels would fail here; the white pixel could not
    // show that.
    EXPECT_EQ(corner[0], 20);
    EXPECT_EQ(corner[2], 60);
    // Image rows run downward while scene y runs upward: 100 points up is 160 pixels above the
    // bottom edge, and 960 - 160 = 800.
    const uint8_t* white = image.pixelAt(168, 800);
    EXPECT_EQ(white[0], 255);
    EXPECT_EQ(white[2], 255);
}

TEST(DrawListSnapshotTest, MatchesOnlyTheSameQuadsDrawnTheSameWay) {
    testsupport::EngineSandbox sandbox;
    Image pixel;
    pixel.width = pixel.height = 1;
    pixel.pixels = {255, 255, 255, 255};
    RefPtr<Texture> texture = Texture::create(pixel, Size(1, 1), 1.0f);
    RefPtr<Texture> other = Texture::create(pixel, Size(1, 1), 1.0f);
    EXPECT_NE(texture->getSerial(), other->getSerial());

    DrawList list;
    DrawQuad& quad = list.addQuad();
    quad.texture = texture.get();
    quad.corners[2] = Vec2(10, 10);
    const Color4B clear(0, 0, 0, 255);
    DrawListSnapshot shown;
    EXPECT_FALSE(shown.matches(list, 2.0f, clear, 540, 960));  // nothing shown yet
    shown.take(list, 2.0f, clear, 540, 960);
    EXPECT_TRUE(shown.matches(list, 2.0f, clear, 540, 960));

    EXPECT_FALSE(shown.matches(list, 3.0f, clear, 540, 960));
    EXPECT_FALSE(shown.matches(list, 2.0f, Color4B(1, 0, 0, 255), 540, 960));
    EXPECT_FALSE(shown.matches(list, 2.0f, clear, 720, 1280));

    // Each variant starts again from a copy of the matching list, so one difference is tested at a
    // time.
    DrawList changed = list;
    changed.quads[0].texture = other.get();
    EXPECT_FALSE(shown.matches(changed, 2.0f, clear, 540, 960));
    changed = list;
    changed.quads[0].colors[3].a = 254;
    EXPECT_FALSE(shown.matches(changed, 2.0f, clear, 540, 960));
    changed = list;
    changed.pushClip(Rect(0, 0, 5, 5));
    EXPECT_FALSE(shown.matches(changed, 2.0f, clear, 540, 960));
    changed = list;
    changed.addQuad();
    EXPECT_FALSE(shown.matches(changed, 2.0f, clear, 540, 960));

    // Returns to the state before take(): the same list that matched above no longer does.
    shown.forget();
    EXPECT_FALSE(shown.matches(list, 2.0f, clear, 540, 960));
}

}  // namespace
