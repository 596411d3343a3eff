#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/render/DrawList.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"

using namespace engine;
using engine::ui::Layout;

namespace {

class LayoutTest : public uitest::UiTest {};

TEST_F(LayoutTest, TakesTouchesOnItsBoxOnlyOnceTouchIsEnabled) {
    Layout* layout = Layout::create();
    EXPECT_FALSE(layout->isTouchEnabled());
    EXPECT_EQ(layout->getAnchorPoint(), Vec2(0, 0));
    layout->setContentSize(Size(100, 50));
    layout->setPosition(20, 30);
    record(layout);
    scene->addChild(layout);

    tap({50, 50});
    EXPECT_EQ(events, "");
    layout->setTouchEnabled(true);
    tap({50, 50});
    EXPECT_EQ(events, "began ended ");
    events.clear();
    tap({50, 81});  // above its top edge at y 80
    EXPECT_EQ(events, "");
}

TEST_F(LayoutTest, ScreenOfButtonsFadesAsOne) {
    // A screen: a full-size layout with cascading opacity holding a button.
    writeImage("button.png", 100, 100);
    Layout* screen = Layout::create();
    screen->setCascadeOpacityEnabled(true);
    screen->setContentSize(Size(320, 480));
    screen->setTouchEnabled(true);
    ui::Button* button = ui::Button::create("button.png");
    button->setPosition(160, 240);
    record(button);
    screen->addChild(button);
    scene->addChild(screen);

    screen->setOpacity(100);
    DrawList list;
    scene->visit(list, VisitState{});
    ASSERT_EQ(list.quads.size(), 1u);
    EXPECT_EQ(list.quads[0].colors[0].a, 100);

    // The button answers first; the layout swallows the rest of the screen.
    tap({160, 240});
    EXPECT_EQ(events, "began ended ");
}

}  // namespace
