#include <gtest/gtest.h>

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

// Corners in draw-list order: bottom-left, bottom-right, top-right, top-left.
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
        EXPECT_EQ(q.texture, nullptr);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(q.colors[i], c.corners[i]) << "corner " << i;
    }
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
    EXPECT_EQ(list.quads[0].colors[0].a, 100);  // 200 x 128 / 255
    EXPECT_EQ(list.quads[0].colors[2].a, 128);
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

}  // namespace
