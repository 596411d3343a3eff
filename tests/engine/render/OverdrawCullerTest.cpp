/*
 * Checks that quads which cannot show are left out of drawing, first on bare quad lists and then
 * on rendered pixels. The list tests build quads by hand in drawing order, run the culler over
 * them and compare the per-quad flags it fills in, along with its answer on whether the whole
 * output is covered. The pixel test draws one scene twice, with culling off and then on, and
 * demands identical bytes. Both lean on the same generated panel picture, whose see-through
 * corners and soft edge limit what it can hide.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "RenderFixture.h"
#include "engine/platform/sdl/SdlRenderTarget.h"
#include "engine/render/OverdrawCuller.h"
#include "engine/render/Texture.h"
#include "engine/scene/Sprite.h"

using namespace engine;
using rendertest::RenderTest;

namespace {

// The game's output: 540 x 960 pixels, 320 points across.
constexpr float kPixelsPerPoint = 540.0f / 320.0f;
// In points, so the height is 960 / 1.6875, about 568.9.
const Rect kOutput(0, 0, 320, 960 / kPixelsPerPoint);

// Appends an axis-aligned quad on top of whatever the list already holds, so the order of calls is
// the stacking order. The v coordinate runs against y: the picture's bottom row (v = 1) lands on
// the rectangle's lowest y, which the soft-edge case depends on. The returned reference lets a
// caller bend the quad afterwards.
DrawQuad& addRect(DrawList& list, Rect r, uint8_t alpha = 255, const Texture* texture = nullptr) {
    DrawQuad& q = list.addQuad();
    q.texture = texture;
    q.corners[0] = Vec2(r.getMinX(), r.getMinY());
    q.corners[1] = Vec2(r.getMaxX(), r.getMinY());
    q.corners[2] = Vec2(r.getMaxX(), r.getMaxY());
    q.corners[3] = Vec2(r.getMinX(), r.getMaxY());
    q.uv[0] = Vec2(0, 1);
    q.uv[1] = Vec2(1, 1);
    q.uv[2] = Vec2(1, 0);
    q.uv[3] = Vec2(0, 0);
    for (Color4B& c : q.colors) c = Color4B(200, 100, 50, alpha);
    return q;
}

// A 100 x 100 picture, opaque but for its rounded corners (radius 10) and a soft bottom edge.
Image panelImage() {
    Image image;
    image.width = image.height = 100;
    image.pixels.assign(100 * 100 * 4, 255);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            // Distance into the 10-pixel border, counted from 1 at its inner side to 10 at the
            // outermost pixel, and 0 elsewhere. Pixel (3, 3) gives 49 + 49 = 98 and stays opaque;
            // (2, 3) gives 64 + 49 = 113 and is cut away. Along a straight side one term is 0, so
            // the sum never passes 100.
            const int dx = x < 10 ? 10 - x : (x >= 90 ? x - 89 : 0);
            const int dy = y < 10 ? 10 - y : (y >= 90 ? y - 89 : 0);
            uint8_t alpha = dx * dx + dy * dy > 100 ? 0 : 255;
            // Runs after the corner test and overrides it, so the last five rows have alpha 120
            // from end to end, even at the corners.
            if (y >= 95) alpha = 120;
            image.pixels[static_cast<std::size_t>((y * 100 + x) * 4 + 3)] = alpha;
        }
    }
    return image;
}

TEST(OverdrawCullerTest, LeavesOutOnlyWhatCannotShow) {
    testsupport::EngineSandbox sandbox;
    RefPtr<Texture> panel = Texture::create(panelImage(), Size(100, 100), 1.0f);
    // The opaque part clears the corners and the soft edge.
    const Rect opaque = panel->getOpaqueTexelRect();
    // Texel rows count from the top here, so a bottom limit of 95 keeps the rectangle out of the
    // soft rows 95 to 99. The area check stops a tiny but technically opaque rectangle from
    // passing.
    EXPECT_GT(opaque.size.width * opaque.size.height, 70.0f * 70.0f);
    EXPECT_LE(opaque.getMaxY(), 95.0f);

    struct Case {
        const char* what;
        std::function<void(DrawList&)> build;  // the quad under test comes first
        bool hidden;
    };
    // The same size as the panel picture, so when the panel is drawn here one texel spans one
    // point.
    const Rect cover(100, 100, 100, 100);
    const Case cases[] = {
        {"inside a later opaque quad",
         [&](DrawList& l) {
             addRect(l, Rect(120, 120, 50, 50));
             addRect(l, cover);
         },
         true},
        {"across its edge",
         [&](DrawList& l) {
             // Spans x 90 to 140, so 10 points stick out to the left of the cover.
             addRect(l, Rect(90, 120, 50, 50));
             addRect(l, cover);
         },
         false},
        {"within a pixel of its edge",
         [&](DrawList& l) {
             // Lies inside the cover, but by only 0.2 points, about 0.34 of a pixel; the quad must
             // be kept that close to an edge.
             addRect(l, Rect(100.2f, 120, 50, 50));
             addRect(l, cover);
         },
         false},
        {"under a quad that is not quite opaque",
         [&](DrawList& l) {
             addRect(l, Rect(120, 120, 50, 50));
             addRect(l, cover, 254);
         },
         false},
        {"under a rotated opaque quad",
         [&](DrawList& l) {
             addRect(l, Rect(140, 140, 20, 20));
             DrawQuad& q = addRect(l, cover);
             // Shifting one corner by a point is enough to stop the cover being an axis-aligned
             // rectangle. The small quad is still well inside it, so only the cover's shape can
             // keep that quad visible.
             q.corners[2].x += 1.0f;
         },
         false},
        {"under a cover that is too small to count",
         [&](DrawList& l) {
             // Fully inside the 10 x 10 cover, which is about 17 pixels a side, so the cover's
             // size alone decides this case.
             addRect(l, Rect(121, 121, 2, 2));
             addRect(l, Rect(120, 120, 10, 10));
         },
         false},
        {"under the middle of a picture with rounded corners",
         [&](DrawList& l) {
             addRect(l, Rect(130, 130, 40, 40));
             addRect(l, cover, 255, panel.get());
         },
         true},
        {"under a transparent corner of that picture",
         [&](DrawList& l) {
             // Falls on columns 1 to 4 and rows 1 to 4 of the picture, where texel (1, 1) is
             // transparent (81 + 81 > 100).
             addRect(l, Rect(101, 196, 3, 3));
             addRect(l, cover, 255, panel.get());
         },
         false},
        {"under its soft edge",
         [&](DrawList& l) {
             // Sits 0.5 to 3.5 points above the cover's bottom, within the five rows of alpha 120.
             addRect(l, Rect(140, 100.5f, 20, 3));
             addRect(l, cover, 255, panel.get());
         },
         false},
        {"under only the clipped-away part of a cover",
         [&](DrawList& l) {
             addRect(l, Rect(160, 120, 30, 30));
             // Pushed after the quad under test, so it trims only the cover, to x 100 to 150. The
             // quad starts at x 160 and stays in view.
             l.pushClip(Rect(100, 100, 50, 100));
             addRect(l, cover);
             l.popClip();
         },
         false},
        {"off the output", [&](DrawList& l) { addRect(l, Rect(-60, 100, 50, 50)); }, true},
        {"above the output", [&](DrawList& l) { addRect(l, Rect(10, 600, 50, 50)); }, true},
        {"partly on the output", [&](DrawList& l) { addRect(l, Rect(-25, 100, 50, 50)); }, false},
        {"wholly transparent", [&](DrawList& l) { addRect(l, Rect(10, 10, 50, 50), 0); }, true},
        {"outside its clip",
         [&](DrawList& l) {
             l.pushClip(Rect(0, 0, 50, 50));
             addRect(l, Rect(60, 60, 20, 20));
             l.popClip();
         },
         true},
    };
    // One culler serves all the lists, so anything it carried over from an earlier list would show
    // up as a wrong answer in a later case.
    OverdrawCuller culler;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawList list;
        c.build(list);
        std::vector<unsigned char> hidden;
        culler.cull(list, kOutput, kPixelsPerPoint, hidden);
        // Must stop the test on a mismatch, since the flags are indexed right below.
        ASSERT_EQ(hidden.size(), list.quads.size());
        EXPECT_EQ(hidden[0] != 0, c.hidden);
        // A cover is never hidden by what lies beneath it.
        if (list.quads.size() > 1) EXPECT_EQ(hidden.back(), 0);
    }

    // Only an opaque quad over the whole output hides the clear colour.
    struct Background {
        Rect rect;
        uint8_t alpha;
        bool covers;
    };
    // The last entry is one point short, leaving a strip of about 1.7 pixels where the clear
    // colour still shows.
    const Background backgrounds[] = {{kOutput, 255, true},
                                      {Rect(-10, -10, 340, 600), 255, true},
                                      {kOutput, 254, false},
                                      {Rect(0, 0, 320, kOutput.size.height - 1), 255, false}};
    for (const Background& b : backgrounds) {
        DrawList list;
        addRect(list, Rect(10, 10, 50, 50));
        addRect(list, b.rect, b.alpha);
        std::vector<unsigned char> hidden;
        culler.cull(list, kOutput, kPixelsPerPoint, hidden);
        // The answer belongs to the latest cull, so it is read before the next list is processed.
        EXPECT_EQ(culler.coversOutput(), b.covers) << b.rect.size.width << " x " << b.rect.size.height;
        EXPECT_EQ(hidden[0] != 0, b.alpha == 255);  // the small quad is under it either way
    }

    // The same quad drawn after the cover is on top of it.
    DrawList list;
    // The same rectangles as in the first case, in reverse order.
    addRect(list, cover);
    addRect(list, Rect(120, 120, 50, 50));
    std::vector<unsigned char> hidden;
    EXPECT_EQ(culler.cull(list, kOutput, kPixelsPerPoint, hidden), 0u);
}

class OverdrawPixelsTest : public RenderTest {};

// Leaving out hidden quads changes no pixel: a board of tiles, some wholly under a panel with
// rounded corners, some across its edge, pieces in front, one off the screen.
TEST_F(OverdrawPixelsTest, APictureDrawnWithoutItsHiddenQuadsIsTheSamePicture) {
    addBackground(Color3B(240, 240, 240));
    writeWhiteDot();
    writePng("tile.png", 60, 60, [](int x, int y) {
        const bool corner = (x < 6 || x >= 54) && (y < 6 || y >= 54);
        return Color4B(static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4), 90, corner ? 0 : 255);
    });
    const Image panel = panelImage();
    writePng("panel.png", 100, 100, [&](int x, int y) {
        // Only the panel's alpha is reused. The colours change with x and y so that a shifted or
        // misplaced picture would alter the bytes compared later.
        const uint8_t* p = panel.pixelAt(x, y);
        return Color4B(static_cast<uint8_t>(250 - x), 250, static_cast<uint8_t>(200 + y / 2), p[3]);
    });
    for (int row = 0; row < 6; ++row) {
        for (int col = 0; col < 6; ++col) {
            Sprite* tile = Sprite::create("tile.png");
            // 60 pixels at 5 per point is 12 points, tripled to 36. With 48 points between centres
            // the tiles never overlap, so none can hide another.
            tile->setScale(3.0f);
            tile->setPosition(40.0f + col * 48.0f, 150.0f + row * 48.0f);
            tile->setColor(
                Color3B(static_cast<uint8_t>(100 + row * 20), 200, static_cast<uint8_t>(100 + col * 20)));
            scene->addChild(tile);
        }
    }
    // Spans the whole output, 569 points being just over its height, yet at opacity 128 it must
    // hide nothing beneath it.
    Sprite* shade = Sprite::create("whiteDot.png", Rect(0, 0, 320, 569));
    shade->setAnchorPoint(Vec2(0, 0));
    shade->setColor(Color3B(0, 0, 0));
    shade->setOpacity(128);
    scene->addChild(shade);
    for (int i = 0; i < 12; ++i) {
        Sprite* piece = Sprite::create("whiteDot.png", Rect(0, 0, 6, 10));
        piece->setPosition(70.0f + i * 17.0f, 200.0f + (i % 4) * 40.0f);
        // Turned quads may not act as covers, but they can still be hidden by one.
        piece->setRotation(i * 25.0f);
        piece->setColor(Color3B(static_cast<uint8_t>(i * 20), 40, 200));
        scene->addChild(piece);
    }
    Sprite* dialog = Sprite::create("panel.png");
    // 20 points times 11 is 220, so the panel spans x 50 to 270 and y 160 to 380. The inner 4 x 4
    // tiles and the 12 pieces fall within it while the outer ring of tiles crosses its edge. With
    // the sprite off the screen that makes 29 candidates, well over the 10 required below.
    dialog->setScale(11.0f);
    dialog->setPosition(160, 270);
    scene->addChild(dialog);
    Sprite* front = Sprite::create("whiteDot.png", Rect(0, 0, 6, 10));
    // Added after the panel, so it must survive culling. It reaches only to x 153, clear of the
    // point sampled at the end.
    front->setPosition(150, 260);
    scene->addChild(front);
    Sprite* away = Sprite::create("tile.png");
    away->setPosition(-100, 300);
    scene->addChild(away);

    SdlRenderer& renderer = offscreen->target()->renderer();
    // Nothing but this switch differs between the two frames. The culled frame comes second so
    // that the statistics and the final pixel read describe it.
    renderer.setCullsOverdraw(false);
    render();
    const Image everyQuad = offscreen->readImage();
    renderer.setCullsOverdraw(true);
    render();
    const Image culled = offscreen->readImage();
    // Tiles under the panel, the pieces behind it and the one off the screen.
    EXPECT_GE(renderer.lastFrameStats().culled, 10u);
    // Guards the loop below, which indexes both images by the first one's size.
    ASSERT_EQ(culled.pixels.size(), everyQuad.pixels.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < culled.pixels.size(); ++i)
        differing += culled.pixels[i] != everyQuad.pixels[i];
    EXPECT_EQ(differing, 0u);
    // And the panel is really there, over the board.
    const Color4B middle = pixelAt(160, 270);
    // The panel's green is 250 throughout, whereas the background seen through the half-black
    // shade would be only about 120.
    EXPECT_GT(middle.g, 240);
}

}  // namespace
