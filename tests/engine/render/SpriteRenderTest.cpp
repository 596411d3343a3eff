/*
 * Draws sprites into an offscreen picture and compares single pixels with colours worked out by
 * hand. The usual order is to write small PNG files, build nodes under the fixture's scene, call
 * render() once the scene is complete, then read pixels back with pixelAt(), which takes points as
 * setPosition() does. Files have 5 pixels a point and the output 1.6875, so sizes are worked out
 * in points, and y grows upwards. The last two tests skip the output: they call visit() with their
 * own DrawList and check that a sprite without a texture adds no quads.
 */
#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/render/RenderFixture.h"
#include "engine/scene/Sprite.h"

using namespace engine;
using testsupport::near;
using rendertest::RenderTest;

namespace {

class SpriteRenderTest : public RenderTest {};

TEST_F(SpriteRenderTest, TintedHalfTransparentSpriteBlendsOverTheBackground) {
    addBackground(Color3B(0, 0, 200));
    // The image's own colour is multiplied by the tint, then blended with straight alpha.
    writeSolidPng("block.png", 100, 100, Color4B(200, 100, 255, 255));
    Sprite* sprite = Sprite::create("block.png");
    // The position is that of the sprite's centre unless an anchor is set, so 100 pixels, or 20
    // points, cover 150 to 170 across and 230 to 250 up.
    sprite->setPosition(160, 240);
    sprite->setColor(Color3B(128, 255, 64));
    sprite->setOpacity(128);
    scene->addChild(sprite);
    render();

    const float a = 128.0f / 255.0f;
    // The background is (0, 0, 200), so only blue needs its share added. Red is 200 x 128 / 255 =
    // 100, times 0.502 = 50; green is 50 too; blue is 64 x 0.502 + 200 x 0.498 = 131. The casts
    // cut off fractions, and the tolerance of 3 below takes up that and the renderer's own
    // rounding.
    Color4B expected(static_cast<uint8_t>(200 * 128 / 255 * a), static_cast<uint8_t>(100 * a),
                     static_cast<uint8_t>(255 * 64 / 255 * a + 200 * (1 - a)), 255);
    EXPECT_PRED3(near, pixelAt(160, 240), expected, 3);
    // Outside the 20 x 20 point sprite only the background shows.
    EXPECT_PRED3(near, pixelAt(160 + 12, 240), Color4B(0, 0, 200, 255), 0);
}

TEST_F(SpriteRenderTest, ImageAlphaAndOpacityMultiply) {
    addBackground(Color3B(0, 0, 0));
    // Half-transparent pixels at half opacity: a quarter of white.
    writeSolidPng("ghost.png", 50, 50, Color4B(255, 255, 255, 128));
    Sprite* sprite = Sprite::create("ghost.png");
    sprite->setPosition(100, 100);
    sprite->setOpacity(128);
    scene->addChild(sprite);
    render();
    // 255 x (128 / 255) x (128 / 255) is about 64. If either factor were dropped the result would
    // be about 128, far outside the tolerance.
    EXPECT_PRED3(near, pixelAt(100, 100), Color4B(64, 64, 64, 255), 3);
}

TEST_F(SpriteRenderTest, ZOrderDecidesWhatIsOnTop) {
    addBackground(Color3B(0, 0, 0));
    writeWhiteDot();
    // Makes a 40 x 40 point square centred on the given point. The dot is white, so the tint is
    // the exact colour drawn and the checks can use a tolerance of 0.
    auto block = [&](Color3B color, Vec2 at) {
        Sprite* s = Sprite::create("whiteDot.png", Rect(0, 0, 40, 40));
        s->setColor(color);
        s->setPosition(at);
        return s;
    };
    // Higher z on top although added first.
    scene->addChild(block(Color3B(255, 0, 0), {100, 100}), 1);
    // Red covers 80 to 120 and green 90 to 130, so the point at 105 lies in both and tells which
    // was drawn last.
    scene->addChild(block(Color3B(0, 255, 0), {110, 100}), 0);
    // Equal z: the later one is on top.
    scene->addChild(block(Color3B(0, 0, 255), {200, 300}), 0);
    scene->addChild(block(Color3B(255, 255, 0), {210, 300}), 0);
    // A negative-z child draws under its parent's own picture.
    Sprite* parent = block(Color3B(255, 0, 255), {160, 450});
    // A child's position counts from its parent's bottom left corner, here (140, 430), so this
    // centre lands at (170, 450).
    Sprite* below = block(Color3B(0, 255, 255), {30, 20});
    parent->addChild(below, -1);
    scene->addChild(parent);
    render();

    // The points at 105, 205 and 165 lie where two squares overlap. The one at 185 is past the
    // parent's right edge at 180, which shows that the child was drawn at all and not merely
    // hidden.
    EXPECT_PRED3(near, pixelAt(105, 100), Color4B(255, 0, 0, 255), 0);
    EXPECT_PRED3(near, pixelAt(205, 300), Color4B(255, 255, 0, 255), 0);
    // The child's box is centred 10 points right of and level with the parent's centre.
    EXPECT_PRED3(near, pixelAt(165, 450), Color4B(255, 0, 255, 255), 0);
    EXPECT_PRED3(near, pixelAt(185, 450), Color4B(0, 255, 255, 255), 0);
}

TEST_F(SpriteRenderTest, OpacityCascadesOnlyWhenEnabled) {
    addBackground(Color3B(0, 0, 0));
    writeWhiteDot();
    for (bool cascade : {true, false}) {
        SCOPED_TRACE(cascade ? "cascading" : "not cascading");
        // The second round must start from an empty scene, or the first round's sprite would still
        // be drawn at the same place.
        scene->removeAllChildren();
        addBackground(Color3B(0, 0, 0));
        Node* parent = Node::create();
        parent->setOpacity(128);
        parent->setCascadeOpacityEnabled(cascade);
        Node* middle = Node::create();
        // The middle node passes opacity on in both rounds, so the parent's flag is the only
        // difference. It also makes the opacity travel through two levels: 255 x 128 / 255 = 128
        // when it cascades, 255 when it stops at the parent.
        middle->setCascadeOpacityEnabled(true);
        Sprite* child = Sprite::create("whiteDot.png", Rect(0, 0, 30, 30));
        child->setPosition(50, 50);
        middle->addChild(child);
        parent->addChild(middle);
        scene->addChild(parent);
        render();
        EXPECT_PRED3(near, pixelAt(50, 50),
                     cascade ? Color4B(128, 128, 128, 255) : Color4B(255, 255, 255, 255), 3);
    }
}

TEST_F(SpriteRenderTest, TextureRectangleStretchesWhiteDotToItsSize) {
    addBackground(Color3B(0, 0, 0));
    writeWhiteDot();
    // The rectangle is far larger than the 0.2 point image, and the sprite takes the rectangle's
    // size, not the image's.
    Sprite* sprite = Sprite::create("whiteDot.png", Rect(0, 0, 60, 30));
    ASSERT_NE(sprite->getTexture(), nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(60, 30));
    // With the anchor in the corner the position is the bottom left point, so the sprite covers 20
    // to 80 across and 40 to 70 up.
    sprite->setAnchorPoint({0, 0});
    sprite->setPosition(20, 40);
    scene->addChild(sprite);
    render();

    // 1.6875 pixels a point: test half a point in from each edge and half a point out.
    const Color4B white(255, 255, 255, 255), black(0, 0, 0, 255);
    // The left edge falls inside an output pixel, at 20 x 1.6875 = 33.75. The points at 20.5 and
    // 19.4 land at 34.6 and 32.7, either side of that pixel, so exact colours can be expected.
    EXPECT_PRED3(near, pixelAt(20.5f, 40.5f), white, 0);
    EXPECT_PRED3(near, pixelAt(79.5f, 69.5f), white, 0);
    EXPECT_PRED3(near, pixelAt(50, 55), white, 0);
    EXPECT_PRED3(near, pixelAt(19.4f, 55), black, 0);
    EXPECT_PRED3(near, pixelAt(80.6f, 55), black, 0);
    EXPECT_PRED3(near, pixelAt(50, 39.4f), black, 0);
    EXPECT_PRED3(near, pixelAt(50, 70.6f), black, 0);
}

TEST_F(SpriteRenderTest, ScaledOnePixelImageCoversItsScaledSize) {
    // The game's flash: a one-pixel image scaled by (W x 5, H x 5) covers W x H points.
    addBackground(Color3B(0, 0, 0));
    writeWhiteDot();
    Sprite* sprite = Sprite::create("whiteDot.png");
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, 0.2f);
    // One pixel is 0.2 points, so a scale of 500 x 250 gives 100 x 50 points: 110 to 210 across
    // and 175 to 225 up. The checks below lie one point from those edges.
    sprite->setScale(100 * 5, 50 * 5);
    sprite->setPosition(160, 200);
    scene->addChild(sprite);
    render();
    EXPECT_PRED3(near, pixelAt(111, 176), Color4B(255, 255, 255, 255), 0);
    EXPECT_PRED3(near, pixelAt(209, 224), Color4B(255, 255, 255, 255), 0);
    EXPECT_PRED3(near, pixelAt(160, 226), Color4B(0, 0, 0, 255), 0);
}

TEST_F(SpriteRenderTest, PartOfAnImageShowsThroughItsRectangle) {
    addBackground(Color3B(0, 0, 0));
    // Left half red, right half blue; 20 x 10 pixels = 4 x 2 points.
    writePng("halves.png", 20, 10,
             [](int x, int) { return x < 10 ? Color4B(255, 0, 0, 255) : Color4B(0, 0, 255, 255); });
    // The rectangle is in points, not pixels: x from 2 to 4 is pixels 10 to 20, the blue half.
    Sprite* right = Sprite::create("halves.png", Rect(2, 0, 2, 2));
    EXPECT_EQ(right->getContentSize(), Size(2, 2));
    right->setScale(20);  // 40 x 40 points on screen
    right->setPosition(100, 100);
    scene->addChild(right);
    render();
    // At this output the image is kept 7 pixels wide (4 x 1.6875 = 6.75), so its middle column
    // mixes red and blue and reaches about 6 points into the sprite from its left edge at 80. Both
    // checks stay clear of it.
    EXPECT_PRED3(near, pixelAt(95, 100), Color4B(0, 0, 255, 255), 10);
    EXPECT_PRED3(near, pixelAt(115, 100), Color4B(0, 0, 255, 255), 10);
}

TEST_F(SpriteRenderTest, RotationAndNegativeScaleComeFromTheNodeTransform) {
    addBackground(Color3B(0, 0, 0));
    writePng("halves.png", 20, 10,
             [](int x, int) { return x < 10 ? Color4B(255, 0, 0, 255) : Color4B(0, 0, 255, 255); });
    // 4 x 2 points scaled 20: 80 x 40 points.
    Sprite* rotated = Sprite::create("halves.png");
    rotated->setScale(20);
    rotated->setRotation(90);  // clockwise: the left (red) half ends up on top
    rotated->setPosition(80, 300);
    Sprite* flipped = Sprite::create("halves.png");
    flipped->setScale(-20, 20);  // mirrored: red on the right
    flipped->setPosition(220, 100);
    scene->addChild(rotated);
    scene->addChild(flipped);
    render();

    // After the turn the sprite covers 60 to 100 across and 260 to 340 up, with the colours
    // meeting at 300.
    EXPECT_PRED3(near, pixelAt(80, 320), Color4B(255, 0, 0, 255), 10);
    EXPECT_PRED3(near, pixelAt(80, 280), Color4B(0, 0, 255, 255), 10);
    // Without the turn the sprite would reach from 40 to 120 and cover this point.
    EXPECT_PRED3(near, pixelAt(102, 300), Color4B(0, 0, 0, 255), 0);  // 40 wide after turning
    // Mirroring happens about the centre, so the sprite still covers 180 to 260 and only its
    // halves change places.
    EXPECT_PRED3(near, pixelAt(240, 100), Color4B(255, 0, 0, 255), 10);
    EXPECT_PRED3(near, pixelAt(200, 100), Color4B(0, 0, 255, 255), 10);
}

TEST_F(SpriteRenderTest, ClippedChildDrawsNothingOutsideTheClipRectangle) {
    addBackground(Color3B(0, 0, 0));
    writeWhiteDot();
    // The clip rectangle is in the node's own coordinates, so moving the node to (100, 100) makes
    // it 100 to 150 on screen both ways.
    auto* clip = rendertest::ClipNode::create(Rect(0, 0, 50, 50));
    clip->setPosition(100, 100);
    Sprite* big = Sprite::create("whiteDot.png", Rect(0, 0, 200, 200));
    // Centred in the clip, the sprite covers 25 to 225 both ways and overhangs on all four sides,
    // so a side left unclipped would show.
    big->setPosition(25, 25);
    clip->addChild(big);
    scene->addChild(clip);
    // Drawn after the clip node: not clipped.
    Sprite* after = Sprite::create("whiteDot.png", Rect(0, 0, 10, 10));
    after->setPosition(200, 400);
    scene->addChild(after);
    render();

    const Color4B white(255, 255, 255, 255), black(0, 0, 0, 255);
    EXPECT_PRED3(near, pixelAt(125, 125), white, 0);
    EXPECT_PRED3(near, pixelAt(100.5f, 100.5f), white, 0);
    EXPECT_PRED3(near, pixelAt(149.5f, 149.5f), white, 0);
    EXPECT_PRED3(near, pixelAt(99, 125), black, 0);
    EXPECT_PRED3(near, pixelAt(151, 125), black, 0);
    EXPECT_PRED3(near, pixelAt(125, 151), black, 0);
    EXPECT_PRED3(near, pixelAt(125, 99), black, 0);
    EXPECT_PRED3(near, pixelAt(200, 400), white, 0);
}

TEST_F(SpriteRenderTest, NestedClipsIntersectAndAnEmptyClipHidesEverything) {
    addBackground(Color3B(0, 0, 0));
    writeWhiteDot();
    auto* outer = rendertest::ClipNode::create(Rect(0, 0, 100, 100));
    outer->setPosition(50, 50);
    auto* inner = rendertest::ClipNode::create(Rect(50, 50, 100, 100));  // overlap: 50..100 of outer
    // Centred on the inner node's origin, at (100, 100) on screen, this covers -50 to 250, so the
    // clips alone decide what shows.
    Sprite* fill = Sprite::create("whiteDot.png", Rect(0, 0, 300, 300));
    inner->addChild(fill);
    outer->addChild(inner);
    scene->addChild(outer);
    auto* empty = rendertest::ClipNode::create(Rect(0, 0, 0, 0));
    empty->setPosition(250, 400);
    // Its centre is the very point checked below, so an empty rectangle taken to mean "no clip"
    // would turn that point white.
    Sprite* hidden = Sprite::create("whiteDot.png", Rect(0, 0, 50, 50));
    empty->addChild(hidden);
    scene->addChild(empty);
    render();

    // On screen the outer clip is 50 to 150 and the inner 100 to 200. The point at 125 is in both,
    // 75 only in the outer and 160 only in the inner.
    EXPECT_PRED3(near, pixelAt(125, 125), Color4B(255, 255, 255, 255), 0);
    EXPECT_PRED3(near, pixelAt(75, 75), Color4B(0, 0, 0, 255), 0);
    EXPECT_PRED3(near, pixelAt(160, 160), Color4B(0, 0, 0, 255), 0);
    EXPECT_PRED3(near, pixelAt(250, 400), Color4B(0, 0, 0, 255), 0);
}

TEST_F(SpriteRenderTest, MissingImageGivesAnEmptySpriteAndOneLogLine) {
    std::vector<std::string> lines;
    Log::setSink(
        [&](const std::string& tag, const std::string& message) { lines.push_back(tag + ": " + message); });
    Sprite* sprite = Sprite::create("nowhere.png");
    Sprite* withRect = Sprite::create("nowhere.png", Rect(0, 0, 10, 10));
    // The sink refers to the local list, so it must be gone before the test returns. It is removed
    // ahead of the assertions because a failed ASSERT leaves the test at once.
    Log::setSink(nullptr);

    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(withRect, nullptr);
    EXPECT_EQ(sprite->getTexture(), nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(0, 0));
    EXPECT_EQ(withRect->getContentSize(), Size(0, 0));
    // Two sprites asked for the same missing file, so one line means the second request did not
    // report it again.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("nowhere.png"), std::string::npos);

    DrawList list;
    sprite->visit(list, VisitState{});
    withRect->visit(list, VisitState{});
    EXPECT_TRUE(list.quads.empty());

    // An undecodable file is the same.
    FileUtils::shared().writeStringToFile("not a png", dir.path() + "broken.png");
    Sprite* broken = Sprite::create("broken.png");
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->getTexture(), nullptr);
}

TEST_F(SpriteRenderTest, ReplacingTheImageResizesTheSprite) {
    writeSolidPng("small.png", 10, 10, Color4B(255, 0, 0, 255));
    writeSolidPng("wide.png", 40, 20, Color4B(0, 255, 0, 255));
    Sprite* sprite = Sprite::create("small.png");
    EXPECT_EQ(sprite->getContentSize(), Size(2, 2));
    // The size follows the new file, 40 x 20 pixels / 5 = 8 x 4 points, and nothing of the old 2 x
    // 2 remains.
    sprite->setTexture("wide.png");
    EXPECT_EQ(sprite->getContentSize(), Size(8, 4));
    EXPECT_EQ(sprite->getTexture(), TextureCache::shared().getTextureForKey("wide.png"));
    // A failed replacement does not keep the previous picture: the texture becomes null and the
    // sprite draws nothing.
    sprite->setTexture("missing.png");
    EXPECT_EQ(sprite->getTexture(), nullptr);
    DrawList list;
    sprite->visit(list, VisitState{});
    EXPECT_TRUE(list.quads.empty());
}

}  // namespace
