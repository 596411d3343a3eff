/*
 * Drives queued touches, key releases and typed text through the shared dispatcher and director,
 * and checks which listeners hear them and in what order. The fixture runs a scene, listen() ties
 * a recording listener to a node, and touch() queues one event and steps a frame, so its calls are
 * in the log before the next statement reads it. Comparing that log as one string pins the order
 * of the calls as well as which ones were made. Because the dispatcher outlives a test, the
 * observers and the text handler, which capture locals by reference, are taken off again before
 * those locals go.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/scene/input/EventDispatcher.h"
#include "engine/scene/input/EventListener.h"
#include "engine/render/DrawList.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Layout.h"
#include "support/EngineSandbox.h"

using namespace engine;

namespace {

// Two nodes covering the same spot, one listener each; every call is written to `log` as
// "<name>:<event>".
class TouchDispatchTest : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so each one starts with its own scene and an
    // empty log. The members are constructed before this runs.
    void SetUp() override {
        scene = Scene::create();
        Director::shared().runWithScene(scene);
    }

    // Claiming and swallowing are set apart: claims is what the began callback returns, while
    // swallows is a property of the listener. The callbacks copy name because the caller's string
    // may be a temporary, but they write through this, so they must not fire once the fixture is
    // gone. Each entry ends in a space, so the calls of several listeners join into one readable
    // string.
    TouchListener* listen(Node* node, const std::string& name, bool claims, bool swallows) {
        TouchListener* l = TouchListener::create();
        l->setSwallowTouches(swallows);
        l->onTouchBegan = [this, name, claims](Touch*) {
            log += name + ":began ";
            return claims;
        };
        l->onTouchMoved = [this, name](Touch*) { log += name + ":moved "; };
        l->onTouchEnded = [this, name](Touch*) { log += name + ":ended "; };
        l->onTouchCancelled = [this, name](Touch*) { log += name + ":cancelled "; };
        EventDispatcher::shared().addEventListenerWithSceneGraphPriority(l, node);
        return l;
    }
    // Queueing alone calls nobody; the frame step delivers the event. The id is 1 in each call, so
    // successive calls speak of the same finger, and a BEGAN without an ENDED or CANCELLED leaves
    // that finger down for the next call.
    void touch(TouchPhase phase, Vec2 at = Vec2(50, 50)) {
        EventDispatcher::shared().queueTouch(phase, 1, at);
        Director::shared().stepFrame();
    }
    // Takes three frames, one for each phase. While the dispatcher is held, the three events
    // simply pile up in its queue.
    void tap(Vec2 at = Vec2(50, 50)) {
        touch(TouchPhase::BEGAN, at);
        touch(TouchPhase::MOVED, at);
        touch(TouchPhase::ENDED, at);
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    testsupport::EngineSandbox sandbox;
    Scene* scene = nullptr;
    std::string log;
};

// Bottom claims in every row, so whether it appears in the log depends on top alone. A listener
// that refused at began hears nothing further: in the last row top has one entry and bottom has
// three.
TEST_F(TouchDispatchTest, TopmostListenerIsAskedFirstAndSwallowingStopsTheTouch) {
    struct Case {
        bool topClaims, topSwallows;
        const char* expected;
    };
    const Case cases[] = {
        {true, true, "top:began top:moved top:ended "},
        // Claimed without swallowing: the one below may claim it too, and both follow it.
        {true, false, "top:began bottom:began top:moved bottom:moved top:ended bottom:ended "},
        // Not claimed: swallowing does not matter, the touch goes on down.
        {false, true, "top:began bottom:began bottom:moved bottom:ended "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Takes the previous row's nodes away, so that their listeners are not asked along with
        // the new pair; otherwise names would turn up twice in the log.
        scene->removeAllChildren();
        Node* bottom = Node::create();
        Node* top = Node::create();
        scene->addChild(bottom);
        // Both nodes have the same z order, so the one added later is drawn above the other.
        scene->addChild(top);
        // Added bottom-last, so the order comes from drawing, not from registration.
        listen(top, "top", c.topClaims, c.topSwallows);
        listen(bottom, "bottom", true, true);
        log.clear();
        tap();
        EXPECT_EQ(log, c.expected);
    }
}

// The first two listeners are registered once and never again, so a changed result after
// setLocalZOrder shows that the dispatcher follows the current drawing order.
TEST_F(TouchDispatchTest, DrawingOrderDecidesPriority) {
    Node* first = Node::create();
    Node* second = Node::create();
    scene->addChild(first);
    scene->addChild(second);
    listen(first, "first", true, true);
    listen(second, "second", true, true);
    touch(TouchPhase::BEGAN);
    touch(TouchPhase::ENDED);
    EXPECT_EQ(log, "second:began second:ended ");

    // Raised above its sibling, the first node now draws last and is asked first.
    first->setLocalZOrder(1);
    log.clear();
    touch(TouchPhase::BEGAN);
    touch(TouchPhase::ENDED);
    EXPECT_EQ(log, "first:began first:ended ");

    // A child draws after its parent, so it comes before it.
    Node* child = Node::create();
    second->addChild(child);
    // With z 2 against 1, second and its subtree now draw after first. The child draws last of all
    // and swallows, so neither second nor first shows up in the log.
    second->setLocalZOrder(2);
    listen(child, "child", true, true);
    log.clear();
    touch(TouchPhase::BEGAN);
    EXPECT_EQ(log, "child:began ");
    touch(TouchPhase::CANCELLED);
    EXPECT_EQ(log, "child:began child:cancelled ");
}

// Draws one quad tagged with its letter, so the drawn order can be read from the draw list.
class Marker : public Node {
  public:
    // The constructor is private, so markers come from here already autoreleased and the caller
    // does not delete them.
    static Marker* create(char id) {
        auto* m = new Marker(id);
        m->autorelease();
        return m;
    }
    // Only the order of the quads counts, so the transform, opacity and colour passed in are
    // ignored. The letter goes into the red value of the first corner, 'a' as 97, and the test
    // reads it back from that same corner.
    void draw(DrawList& list, const AffineTransform&, uint8_t, const Color3B&) override {
        list.addQuad().colors[0] = Color4B(static_cast<uint8_t>(id_), 0, 0, 255);
    }

  private:
    explicit Marker(char id) : id_(id) {}
    char id_;
};

// Siblings draw by z and then by the order they were added, and children with a negative z draw
// before their parent's own content. So d (-2) comes first with its child e, giving "de"; then b,
// a, c; then f, giving "debacf". The touch must be offered along the same sequence backwards,
// "fcabed".
TEST_F(TouchDispatchTest, TouchesAreOfferedInReverseDrawingOrder) {
    auto add = [this](Node* parent, char id, int z) {
        Marker* m = Marker::create(id);
        parent->addChild(m, z);
        listen(m, std::string(1, id), false, true);  // claims nothing, so every listener is asked
        return m;
    };
    Marker* a = add(scene, 'a', 0);
    add(a, 'b', -1);  // below its parent's own content
    add(a, 'c', 1);
    Marker* d = add(scene, 'd', -2);
    add(d, 'e', 0);
    Marker* f = add(scene, 'f', 0);
    Marker* g = add(f, 'g', -1);
    add(g, 'h', 0);
    // Hiding g takes its child h out as well, though h itself is still marked visible. Both must
    // be missing from the drawing and from the listeners asked.
    g->setVisible(false);

    std::string drawn;
    for (const DrawQuad& q : Director::shared().buildDrawList().quads)
        drawn += static_cast<char>(q.colors[0].r);
    EXPECT_EQ(drawn, "debacf");

    touch(TouchPhase::BEGAN);
    std::string asked;
    // The names are one letter long, so the character before each ":began" is the whole name. In
    // "f:began c:began " the matches are at 1 and 9, which gives f and c. The step past each match
    // keeps the search from finding it again.
    for (std::size_t at = 0; (at = log.find(":began", at)) != std::string::npos; ++at) asked += log[at - 1];
    std::reverse(drawn.begin(), drawn.end());
    EXPECT_EQ(asked, drawn);
}

// Top would swallow the touch if it were asked, so bottom hearing the tap proves that top was
// passed over.
TEST_F(TouchDispatchTest, HiddenNodesGetNothing) {
    Node* bottom = Node::create();
    Node* parent = Node::create();
    Node* top = Node::create();
    parent->addChild(top);
    scene->addChild(bottom);
    scene->addChild(parent);
    listen(bottom, "bottom", true, true);
    listen(top, "top", true, true);

    parent->setVisible(false);  // a hidden ancestor hides the listener's node too
    tap();
    EXPECT_EQ(log, "bottom:began bottom:moved bottom:ended ");

    // Showing the parent again is enough, with no new registration: top is drawn after bottom, is
    // asked first and swallows, so bottom drops out of the log.
    parent->setVisible(true);
    log.clear();
    tap();
    EXPECT_EQ(log, "top:began top:moved top:ended ");
}

// The layout writes nothing to the log, so an empty log means it took the touch before the board
// was asked. The board claims wherever the touch lands; only the layout's box, 100 by 100, makes
// the position matter, with x = 150 beyond its right edge.
TEST_F(TouchDispatchTest, TouchEnabledLayoutBlocksWhatLiesBeneathOnlyWhileVisible) {
    Node* board = Node::create();
    scene->addChild(board);
    listen(board, "board", true, true);
    ui::Layout* layout = ui::Layout::create();
    layout->setContentSize(Size(100, 100));
    layout->setTouchEnabled(true);
    scene->addChild(layout);

    struct Case {
        bool visible;
        Vec2 at;
        const char* expected;
    };
    const Case cases[] = {
        {true, {50, 50}, ""},                                       // taken by the layout
        {true, {150, 50}, "board:began board:moved board:ended "},  // outside its box
        {false, {50, 50}, "board:began board:moved board:ended "},  // hidden: takes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        layout->setVisible(c.visible);
        log.clear();
        tap(c.at);
        EXPECT_EQ(log, c.expected);
    }

    // The last row left the layout hidden. It has to be visible here, or the board would hear the
    // tap for that reason and not because touch is disabled.
    layout->setVisible(true);
    layout->setTouchEnabled(false);
    log.clear();
    tap();
    EXPECT_EQ(log, "board:began board:moved board:ended ") << "touch disabled: it lets everything through";
}

// The tap at (50, 50) lies within the 300 by 300 box, so the layout would take it if it were
// asked. The counter rises on any kind of touch event, so zero means that not even a began got
// through.
TEST_F(TouchDispatchTest, LayoutChildrenAreAskedBeforeTheLayout) {
    ui::Layout* layout = ui::Layout::create();
    layout->setContentSize(Size(300, 300));
    layout->setTouchEnabled(true);
    scene->addChild(layout);
    Node* child = Node::create();
    layout->addChild(child);
    listen(child, "child", true, true);
    int layoutEvents = 0;
    layout->addTouchEventListener([&](Ref*, ui::TouchEventType) { ++layoutEvents; });

    tap();
    EXPECT_EQ(log, "child:began child:moved child:ended ");
    EXPECT_EQ(layoutEvents, 0);
}

}  // namespace

// Switching a listener off in mid-touch ends its claim silently, without a cancelled call. The
// ENDED passes while it is off, so the tap after switching it on again is a new touch, heard in
// full. The log is not cleared in between, hence the two began entries.
TEST_F(TouchDispatchTest, ListenerSwitchedOffAfterClaimingHearsNoMore) {
    Node* node = Node::create();
    scene->addChild(node);
    TouchListener* l = listen(node, "n", true, true);
    touch(TouchPhase::BEGAN);
    l->setEnabled(false);
    touch(TouchPhase::MOVED);
    touch(TouchPhase::ENDED);
    EXPECT_EQ(log, "n:began ");
    l->setEnabled(true);
    tap();
    EXPECT_EQ(log, "n:began n:began n:moved n:ended ");
}

// Top does not swallow, so both listeners claim the first touch. The second BEGAN carries the same
// id: both claims are cancelled in the order they were made, then the touch is offered afresh from
// the top, and the ENDED belongs to the new claims only.
TEST_F(TouchDispatchTest, SecondBeganForAFingerStillDownCancelsEveryClaimantFirst) {
    Node* bottom = Node::create();
    Node* top = Node::create();
    scene->addChild(bottom);
    scene->addChild(top);
    listen(top, "top", true, false);
    listen(bottom, "bottom", true, true);
    touch(TouchPhase::BEGAN);
    // Its end was lost: the claimants hear it cancelled before the new touch is offered.
    touch(TouchPhase::BEGAN, Vec2(60, 60));
    touch(TouchPhase::ENDED, Vec2(60, 60));
    EXPECT_EQ(log,
              "top:began bottom:began top:cancelled bottom:cancelled top:began bottom:began top:ended "
              "bottom:ended ");
}

// A field being edited takes typed text and keys; the observer (a recording of the game) sees
// only the keys from before and after, and text typed with no field asking is dropped.
TEST_F(TouchDispatchTest, TypedTextReachesTheFieldOnlyWhileAskedAndIsNeverObserved) {
    std::string heard, observed;
    KeyboardListener* k = KeyboardListener::create();
    k->onKeyReleased = [&heard](KeyCode key) { heard += key == KeyCode::ENTER ? "enter " : "key "; };
    k->onTextInput = [&heard](const std::string& text) { heard += "text:" + text + " "; };
    EventDispatcher& events = EventDispatcher::shared();
    events.addEventListenerWithSceneGraphPriority(k, scene);
    // Records what the dispatcher tells the handler each time text input is switched on or off.
    bool handlerOn = false;
    events.setTextInputHandler([&handlerOn](bool on) { handlerOn = on; });
    events.setDeliveryObserver([&observed](const EventDispatcher::DeliveredEvent& e) {
        if (e.isKey) observed += e.key == KeyCode::ENTER ? "enter " : "key ";
    });
    events.queueTextInput("dropped");
    events.queueKeyReleased(KeyCode::ENTER);
    Director::shared().stepFrame();
    events.setTextInputActive(true);
    EXPECT_TRUE(handlerOn);
    // While the field is active the listener hears "Zo", the backspace (logged as "key ") and the
    // enter, and the observer hears none of them. The frame is stepped before text input is
    // switched off, so these events are both queued and delivered while it is on.
    events.queueTextInput("Zo");
    events.queueKeyReleased(KeyCode::BACKSPACE);
    events.queueKeyReleased(KeyCode::ENTER);
    Director::shared().stepFrame();
    events.setTextInputActive(false);
    EXPECT_FALSE(handlerOn);
    events.queueTextInput("late");
    events.queueKeyReleased(KeyCode::OTHER);
    Director::shared().stepFrame();
    events.setDeliveryObserver(nullptr);
    events.setTextInputHandler(nullptr);
    EXPECT_EQ(heard, "enter text:Zo key enter key ");
    EXPECT_EQ(observed, "enter key ");
}

TEST_F(TouchDispatchTest, KeyReleasesReachEnabledKeyListenersOfTheRunningScene) {
    std::string keys;
    Node* inScene = Node::create();
    scene->addChild(inScene);
    inScene->setVisible(false);  // keys do not depend on visibility
    // No parent holds this node, so the RefPtr has to keep it alive for the length of the test.
    RefPtr<Node> outside(Node::create());
    for (Node* n : {inScene, outside.get()}) {
        KeyboardListener* k = KeyboardListener::create();
        k->onKeyReleased = [&keys, n, inScene](KeyCode key) {
            keys += (n == inScene ? "in:" : "out:");
            keys += key == KeyCode::BACK ? "back " : key == KeyCode::BACKSPACE ? "backspace " : "other ";
        };
        EventDispatcher::shared().addEventListenerWithSceneGraphPriority(k, n);
    }
    EventDispatcher::shared().queueKeyReleased(KeyCode::BACK);
    EventDispatcher::shared().queueKeyReleased(KeyCode::BACKSPACE);
    Director::shared().stepFrame();
    // The listener on the outside node is registered in the same way, yet no "out:" appears,
    // because its node is not part of the running scene.
    EXPECT_EQ(keys, "in:back in:backspace ");
}

TEST_F(TouchDispatchTest, HeldInputWaitsQueuedAndIsDeliveredInOrderOnceReleased) {
    Node* node = Node::create();
    scene->addChild(node);
    listen(node, "node", true, true);
    auto& dispatcher = EventDispatcher::shared();
    std::string observed;
    dispatcher.setDeliveryObserver(
        [&observed](const EventDispatcher::DeliveredEvent& e) { observed += e.isKey ? "key " : "touch "; });
    dispatcher.setHeld(true);
    // The frames inside tap() run as usual but deliver nothing. The observer stays silent too,
    // since it is told of events on delivery and not when they are queued.
    tap();
    dispatcher.queueKeyReleased(KeyCode::BACK);
    Director::shared().stepFrame();
    EXPECT_EQ(log, "");
    EXPECT_EQ(observed, "");
    EXPECT_TRUE(dispatcher.hasQueuedEvents());

    dispatcher.setHeld(false);
    // One frame empties the whole backlog: the three touches and then the key, in the order they
    // were queued.
    Director::shared().stepFrame();
    EXPECT_EQ(log, "node:began node:moved node:ended ");
    EXPECT_EQ(observed, "touch touch touch key ");
    EXPECT_FALSE(dispatcher.hasQueuedEvents());
    dispatcher.setDeliveryObserver(nullptr);
}
