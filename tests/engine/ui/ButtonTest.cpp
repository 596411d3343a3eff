/*
 * Sends touches at screen points to a button in a scene and compares the events it reports,
 * collected as one string of words, with the expected sequence. The fixture builds the same button
 * for the tests; some add a second button, swap images or switch the button off in the middle of a
 * press. Image, zoom and hit box are checked as well, since a press may change what is drawn but
 * not the area that takes touches.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/render/Texture.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"

using namespace engine;
using engine::ui::Button;

namespace {

// A 40 x 20 point button centred on (100, 100): it covers x 80..120, y 90..110.
class ButtonTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        // Five image pixels make one point here: 200 x 100 gives the 40 x 20 button, and 300 x 150
        // gives 60 x 30.
        writeImage("normal.png", 200, 100);
        writeImage("pressed.png", 200, 100, 128);
        writeImage("other.png", 300, 150);
        button = Button::create("normal.png");
        button->setPosition(100, 100);
        // Added to the normal scale of 1 while pressed, so the image is drawn at 0.95.
        button->setZoomScale(-0.05f);
        record(button);
        scene->addChild(button);
    }
    // A plain pointer that does not keep the button alive once it has left the scene.
    Button* button = nullptr;
};

TEST_F(ButtonTest, EndedOnlyWhenReleasedInside) {
    EXPECT_EQ(button->getContentSize(), Size(40, 20));
    EXPECT_EQ(button->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(button->isTouchEnabled());
    struct Case {
        const char* name;
        Vec2 press;
        std::vector<Vec2> moves;
        Vec2 release;
        const char* expected;
    };
    // The edges belong to the box: (80, 90) and (120, 110) are opposite corners and both count as
    // inside. One point further out, at x 79 or y 111, is outside. The place of the release
    // decides between ended and canceled, even when no move came before it, and a press that
    // starts outside is not picked up later.
    const Case cases[] = {
        {"tap in the middle", {100, 100}, {}, {100, 100}, "began ended "},
        {"tap on the edge", {80, 90}, {}, {120, 110}, "began ended "},
        {"slide out and release outside", {100, 100}, {{130, 100}}, {130, 100}, "began moved canceled "},
        {"slide out and back in", {100, 100}, {{130, 100}, {110, 95}}, {110, 95}, "began moved moved ended "},
        {"release outside without moving", {100, 100}, {}, {100, 111}, "began canceled "},
        {"press outside", {79, 100}, {}, {100, 100}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The string keeps growing across touches, so it has to be emptied before the next case.
        events.clear();
        press(c.press);
        for (Vec2 m : c.moves) moveTo(m);
        release(c.release);
        EXPECT_EQ(events, c.expected);
    }
}

TEST_F(ButtonTest, CancelledTouchReportsCanceled) {
    press({100, 100});
    // The point is inside the box, where a release would give ended; a cancelled touch is canceled
    // wherever it is.
    touch(TouchPhase::CANCELLED, {100, 100});
    EXPECT_EQ(events, "began canceled ");
}

TEST_F(ButtonTest, NothingFiresWhileTouchIsDisabled) {
    button->setTouchEnabled(false);
    tap({100, 100});
    EXPECT_EQ(events, "");
}

TEST_F(ButtonTest, SwitchedOffDuringAPressTheReleaseIsNotReported) {
    struct Case {
        const char* name;
        void (Button::*set)(bool);
    };
    // Both setters must behave alike in the middle of a press, so they run through the same steps
    // as member pointers.
    const Case cases[] = {{"touch disabled", &Button::setTouchEnabled},
                          {"button disabled", &Button::setEnabled}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        press({100, 100});
        EXPECT_TRUE(button->isHighlighted());
        (button->*c.set)(false);
        release({100, 100});
        // Neither ended nor canceled arrives: the press is dropped without a word to the listener.
        EXPECT_EQ(events, "began ");
        // The zoom is undone.
        EXPECT_FALSE(button->isHighlighted());
        EXPECT_FLOAT_EQ(button->getShownImage()->getScale(), 1.0f);

        (button->*c.set)(true);
        events.clear();
        // A full tap works again, so nothing of the dropped press is left over.
        tap({100, 100});
        EXPECT_EQ(events, "began ended ");
    }
}

TEST_F(ButtonTest, PressZoomIsAppliedWhilePressedAndInsideOnly) {
    // Without a pressed image the same sprite is shown throughout, so this pointer stays good for
    // the whole test.
    Sprite* image = button->getShownImage();
    EXPECT_FLOAT_EQ(image->getScale(), 1.0f);
    press({100, 100});
    EXPECT_FLOAT_EQ(image->getScale(), 0.95f);
    // The image shrinks about the button's centre; the node and its hit box keep their size.
    EXPECT_EQ(image->getPosition(), Vec2(20, 10));
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    moveTo({130, 100});
    EXPECT_FLOAT_EQ(image->getScale(), 1.0f);
    // Coming back inside during the same touch applies the zoom again.
    moveTo({100, 100});
    EXPECT_FLOAT_EQ(image->getScale(), 0.95f);
    release({100, 100});
    EXPECT_FLOAT_EQ(image->getScale(), 1.0f);
}

TEST_F(ButtonTest, PressedImageShowsWhilePressedAndSurvivesANewNormalImage) {
    // The sound button's case: pressed image fixed, normal image swapped on each toggle.
    button->loadTexturePressed("pressed.png");
    Texture* normal = button->getShownImage()->getTexture();
    ASSERT_NE(normal, nullptr);
    press({100, 100});
    Texture* pressed = button->getShownImage()->getTexture();
    EXPECT_NE(pressed, normal);
    // The zoom applies to the pressed image too, not only to the normal one.
    EXPECT_FLOAT_EQ(button->getShownImage()->getScale(), 0.95f);
    release({100, 100});
    EXPECT_EQ(button->getShownImage()->getTexture(), normal);

    button->loadTextureNormal("other.png");
    // The button takes its size from the new normal image, and the image is centred again at half
    // of 60 x 30.
    EXPECT_EQ(button->getContentSize(), Size(60, 30));
    EXPECT_NE(button->getShownImage()->getTexture(), normal);
    EXPECT_EQ(button->getShownImage()->getPosition(), Vec2(30, 15));
    // Still inside: the larger box covers x 70..130 and y 85..115.
    press({100, 100});
    EXPECT_EQ(button->getShownImage()->getTexture(), pressed);
    release({100, 100});
}

TEST_F(ButtonTest, HitBoxFollowsScaleAnchorAndParent) {
    Node* parent = Node::create();
    parent->setPosition(50, 0);
    scene->addChild(parent);
    Button* other = Button::create("normal.png");
    other->setAnchorPoint(Vec2(0, 0.5f));
    other->setScale(1.5f);
    // The parent's 50 plus 10 puts the left edge at x 60, as the anchor's x is 0, and 40 * 1.5
    // makes it 60 wide. The anchor's y is 0.5, so the height of 20 * 1.5 = 30 lies 15 to each side
    // of y 200.
    other->setPosition(10, 200);  // box: x 60..120, y 185..215 on screen
    record(other);
    parent->addChild(other);
    // Points one unit inside two opposite corners and one unit outside the left, right and top
    // edges. They are far above the fixture's button, which ends at y 110 and records into the
    // same string.
    for (auto [at, inside] : {std::pair{Vec2(61, 186), true},
                              {Vec2(119, 214), true},
                              {Vec2(59, 200), false},
                              {Vec2(121, 200), false},
                              {Vec2(90, 216), false}}) {
        events.clear();
        tap(at);
        EXPECT_EQ(events, inside ? "began ended " : "") << at.x << ", " << at.y;
    }
}

TEST_F(ButtonTest, DisabledButtonShowsItsDisabledImageAndIgnoresTouches) {
    writeImage("disabled.png", 200, 100, 60);
    button->loadTextureDisabled("disabled.png");
    // Taken before the button is disabled, to compare with the image shown during and after.
    Texture* normal = button->getShownImage()->getTexture();
    button->setEnabled(false);
    EXPECT_NE(button->getShownImage()->getTexture(), normal);
    tap({100, 100});
    EXPECT_EQ(events, "");
    button->setEnabled(true);
    EXPECT_EQ(button->getShownImage()->getTexture(), normal);
    tap({100, 100});
    EXPECT_EQ(events, "began ended ");
}

TEST_F(ButtonTest, TopmostOfTwoOverlappingButtonsTakesTheTouch) {
    Button* above = Button::create("normal.png");
    // Covers x 90..130, so it shares x 90..120 with the fixture's button. It is added to the scene
    // later, which puts it on top.
    above->setPosition(110, 100);
    int aboveEnded = 0;
    // Counted apart from the recorded events, so that events shows only what the lower button
    // received.
    above->addTouchEventListener(
        [&](Ref*, ui::TouchEventType t) { aboveEnded += t == ui::TouchEventType::ENDED; });
    scene->addChild(above);
    tap({105, 100});  // on both
    EXPECT_EQ(aboveEnded, 1);
    EXPECT_EQ(events, "");
    tap({85, 100});  // only on the lower one
    EXPECT_EQ(events, "began ended ");
}

TEST_F(ButtonTest, HandlerMayRemoveTheButton) {
    Ref* sender = nullptr;
    button->addTouchEventListener([&](Ref* s, ui::TouchEventType type) {
        sender = s;
        // Removes the button from inside its own event, while its touch handling is still running;
        // it has to live until that is done.
        if (type == ui::TouchEventType::ENDED) button->removeFromParent();
    });
    tap({100, 100});
    // Compares addresses only, and comes before the frame that frees the button.
    EXPECT_EQ(sender, button);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    Director::shared().stepFrame();  // the button is freed here; nothing may touch it afterwards
    // Aims at a place and not at the pointer, so it checks that no touch still reaches the removed
    // button.
    tap({100, 100});
}

TEST_F(ButtonTest, MissingImageGivesAnEmptyButton) {
    Button* broken = Button::create("does_not_exist.png");
    // A missing file still yields a usable object, so callers need no null check for it; only its
    // size is empty.
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->getContentSize(), Size());
    record(broken);
    scene->addChild(broken);
    tap({0, 0});  // right on its position: an empty box takes nothing
    EXPECT_EQ(events, "");
}

}  // namespace
