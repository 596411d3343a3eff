#include <gtest/gtest.h>

#include <cstring>

#include "engine/render/DrawList.h"
#include "engine/render/RenderFixture.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerGradient.h"

using namespace engine;

namespace {

class LayerGradientTest : public ::testing::Test {
  protected:
    void TearDown() override { Director::shared().reset(); }
};

// The colour of the gradient's picture at a corner of the layer, in draw-list order: bottom-left,
// bottom-right, top-right, top-left.
Color4B cornerPixel(const Texture* texture, int corner) {
    const Image& image = texture->getImage();
    const int x = corner == 1 || corner == 2 ? image.width - 1 : 0;
    const int y = corner == 0 || corner == 1 ? image.height - 1 : 0;
    const uint8_t* p = image.pixelAt(x, y);
    return Color4B(p[0], p[1], p[2], p[3]);
}

TEST_F(LayerGradientTest, CornerColoursFollowTheDirection) {
    const Color4B s(215, 215, 215, 255), e(247, 247, 247, 255);
    const Color4B mid(231, 231, 231, 255);
    struct Case {
        const char* name;
        Vec2 direction;
        Color4B corners[4];
    };
    const Case cases[] = {
        {"up (the game's background)", {0, 480}, {s, s, e, e}},
        {"down", {0, -1}, {e, e, s, s}},
        {"right", {3, 0}, {s, e, e, s}},
        {"left", {-1, 0}, {e, s, s, e}},
        // Diagonal over a square: the two other corners lie half-way.
        {"up-right", {1, 1}, {s, mid, e, mid}},
        {"no direction", {0, 0}, {s, s, s, s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerGradient* layer = LayerGradient::create(s, e, c.direction);
        layer->setContentSize(Size(100, 100));
        DrawList list;
        layer->visit(list, VisitState{});
        ASSERT_EQ(list.quads.size(), 1u);
        const DrawQuad& q = list.quads[0];
        ASSERT_NE(q.texture, nullptr);
        EXPECT_EQ(q.texture, layer->getGradientTexture());
        // The corner pixels' centres lie half a pixel inside: within one step of the corner colour.
        // The same gradient as corner colours, for a renderer that draws it untextured: exact.
        ASSERT_TRUE(q.blendsCorners);
        for (int i = 0; i < 4; ++i) {
            EXPECT_PRED3(testsupport::near, cornerPixel(q.texture, i), c.corners[i], 1) << "corner " << i;
            EXPECT_EQ(q.colors[i], Color4B(255, 255, 255, 255)) << "corner " << i;
            EXPECT_EQ(q.cornerColors[i], c.corners[i]) << "corner " << i;
        }
    }
}

TEST_F(LayerGradientTest, ThePictureIsMadeOnceAndAgainWhenTheLayerChanges) {
    LayerGradient* layer = LayerGradient::create(Color4B(0, 0, 0, 255), Color4B(255, 255, 255, 255));
    layer->setContentSize(Size(40, 30));
    DrawList list;
    layer->visit(list, VisitState{});
    const Texture* first = layer->getGradientTexture();
    ASSERT_NE(first, nullptr);
    // Straight down: every row is one colour, so one pixel across is the whole picture.
    EXPECT_EQ(first->getPixelsWide(), 1);
    EXPECT_EQ(first->getPixelsHigh(), 30);
    EXPECT_TRUE(first->isOpaque());
    list.clear();
    layer->visit(list, VisitState{});
    EXPECT_EQ(layer->getGradientTexture(), first);

    layer->setEndColor(Color4B(255, 0, 0, 128));
    list.clear();
    layer->visit(list, VisitState{});
    ASSERT_NE(layer->getGradientTexture(), first);
    EXPECT_FALSE(layer->getGradientTexture()->isOpaque());
    // The direction is down by default: the end colour is at the bottom.
    EXPECT_PRED3(testsupport::near, cornerPixel(layer->getGradientTexture(), 0), Color4B(255, 0, 0, 128), 5);

    const Texture* recoloured = layer->getGradientTexture();
    layer->setContentSize(Size(50, 30));  // wider: the same column of pixels
    list.clear();
    layer->visit(list, VisitState{});
    EXPECT_EQ(layer->getGradientTexture(), recoloured);
    layer->setContentSize(Size(50, 40));
    list.clear();
    layer->visit(list, VisitState{});
    ASSERT_NE(layer->getGradientTexture(), recoloured);
    EXPECT_EQ(layer->getGradientTexture()->getPixelsHigh(), 40);

    // With a sideways part the colour changes across a row: the picture is as wide as the layer.
    const Texture* upright = layer->getGradientTexture();
    layer->setVector(Vec2(1, -1));
    list.clear();
    layer->visit(list, VisitState{});
    ASSERT_NE(layer->getGradientTexture(), upright);
    EXPECT_EQ(layer->getGradientTexture()->getPixelsWide(), 50);
    EXPECT_EQ(layer->getGradientTexture()->getPixelsHigh(), 40);
}

TEST_F(LayerGradientTest, CoversTheVisibleAreaAndFadesWithOpacity) {
    Director::shared().setDesignResolutionSize(320, 480, ResolutionPolicy::FIXED_WIDTH);
    LayerGradient* layer =
        LayerGradient::create(Color4B(0, 0, 0, 200), Color4B(255, 255, 255, 255), Vec2(0, 480));
    EXPECT_EQ(layer->getContentSize(), Director::shared().getVisibleSize());
    layer->setOpacity(128);
    DrawList list;
    layer->visit(list, VisitState{});
    ASSERT_EQ(list.quads.size(), 1u);
    EXPECT_TRUE(list.quads[0].corners[2].equalsApprox({320, 480}));
    // The layer's opacity tints the quad; the colours' own alpha is in the picture.
    for (const Color4B& c : list.quads[0].colors) EXPECT_EQ(c.a, 128);
    EXPECT_EQ(list.quads[0].cornerColors[0].a, 100);  // 200 x 128 / 255
    EXPECT_EQ(list.quads[0].cornerColors[2].a, 128);
    EXPECT_NEAR(cornerPixel(list.quads[0].texture, 0).a, 200, 1);
    EXPECT_EQ(cornerPixel(list.quads[0].texture, 2).a, 255);
}

class LayerGradientRenderTest : public rendertest::RenderTest {};

TEST_F(LayerGradientRenderTest, StartColourAtTheBottomEndColourAtTheTop) {
    const Size visible = Director::shared().getVisibleSize();
    scene->addChild(
        LayerGradient::create(Color4B(0, 0, 255, 255), Color4B(255, 0, 0, 255), Vec2(0, visible.height)));
    render();
    EXPECT_PRED3(testsupport::near, pixelAt(160, 0.5f), Color4B(0, 0, 255, 255), 3);
    EXPECT_PRED3(testsupport::near, pixelAt(160, visible.height - 0.5f), Color4B(255, 0, 0, 255), 3);
    EXPECT_PRED3(testsupport::near, pixelAt(10, visible.height * 0.5f), Color4B(128, 0, 128, 255), 4);
}

// Whether the picture is opaque or of one colour is told before it is painted (a GPU never
// paints it); it must be what its pixels say once painted.
TEST_F(LayerGradientTest, OpaqueAndOneColourAreWhatThePaintedPixelsSay) {
    struct Case {
        const char* name;
        Color4B start, end;
        Vec2 direction;
        Size size;
    };
    const Color4B grey(215, 215, 215, 255), light(247, 247, 247, 255);
    const Case cases[] = {
        {"the game's background", grey, light, {0, 1}, {108, 192}},
        {"one colour", grey, grey, {0, 1}, {50, 50}},
        {"no direction", grey, light, {0, 0}, {50, 50}},
        {"fading out", light, Color4B(247, 247, 247, 0), {1, 0}, {40, 10}},
        {"alpha only at one end, diagonal", Color4B(0, 0, 0, 254), Color4B(0, 0, 0, 255), {1, 1}, {30, 30}},
        {"a sliver", grey, light, {0, 1}, {0.2f, 0.2f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerGradient* layer = LayerGradient::create(c.start, c.end, c.direction);
        layer->setContentSize(c.size);
        DrawList list;
        layer->visit(list, VisitState{});
        const Texture* texture = layer->getGradientTexture();
        ASSERT_NE(texture, nullptr);
        const bool opaque = texture->isOpaque(), solid = texture->isSolid();
        const Color4B colour = texture->getSolidColor();
        // The same questions asked of the pixels.
        const Image& image = texture->getImage();
        ASSERT_FALSE(image.empty());
        bool allOpaque = true, allOne = true;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                allOpaque = allOpaque && image.pixelAt(x, y)[3] == 255;
                allOne = allOne && std::memcmp(image.pixelAt(x, y), image.pixelAt(0, 0), 4) == 0;
            }
        EXPECT_EQ(opaque, allOpaque);
        EXPECT_EQ(solid, allOne);
        if (solid) {
            const uint8_t* p = image.pixelAt(0, 0);
            EXPECT_EQ(colour, Color4B(p[0], p[1], p[2], p[3]));
        }
    }
}

}  // namespace
