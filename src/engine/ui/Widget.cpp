/*
 * Turns touches on a node's box into a highlight and callback events. While touch is enabled,
 * listener_ passes touches to the four handlers: touchBegan() accepts one and sets tracking_, and
 * the others do nothing without it. The highlight is updated before notify(), so a callback sees
 * the new look. Disabling the widget or its touch drops a press without an event.
 */
#include "engine/ui/Widget.h"

#include "engine/scene/input/EventDispatcher.h"
#include "engine/scene/input/EventListener.h"
#include "engine/scene/input/Touch.h"

namespace engine::ui {

// The listener's lambdas hold this, so it must be removed before the object goes.
Widget::~Widget() { setTouchEnabled(false); }

void Widget::setTouchEnabled(bool enabled) {
    // Keeps a second enable from replacing, and so leaking, a retained listener.
    if (enabled == isTouchEnabled()) return;
    EventDispatcher& dispatcher = EventDispatcher::shared();
    if (enabled) {
        listener_ = TouchListener::create();
        // Paired with the release() when touch is turned off.
        listener_->retain();
        listener_->setSwallowTouches(swallow_);
        listener_->onTouchBegan = [this](Touch* t) { return touchBegan(t); };
        listener_->onTouchMoved = [this](Touch* t) { touchMoved(t); };
        listener_->onTouchEnded = [this](Touch* t) { touchEnded(t); };
        listener_->onTouchCancelled = [this](Touch* t) { touchCancelled(t); };
        dispatcher.addEventListenerWithSceneGraphPriority(listener_, this);
    } else {
        // The dispatcher never calls a removed listener again, so a touch in progress just ends.
        dispatcher.removeEventListener(listener_);
        listener_->release();
        listener_ = nullptr;
        tracking_ = false;
        setHighlighted(false);
    }
}

void Widget::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (!enabled_) {
        tracking_ = false;
        // Set directly, not through setHighlighted(), so that onHighlightChanged() runs just once,
        // below, even when nothing was pressed.
        highlighted_ = false;
    }
    onHighlightChanged();
}

void Widget::setSwallowTouches(bool swallow) {
    swallow_ = swallow;
    if (listener_) listener_->setSwallowTouches(swallow);
}

bool Widget::hitTest(const Vec2& worldPoint) const {
    const Size& size = getContentSize();
    // Edges count as inside, so an empty box would still catch a touch on its one point.
    if (size.width <= 0.0f || size.height <= 0.0f) return false;
    return Rect(Vec2(), size).containsPoint(convertToNodeSpace(worldPoint));
}

// [SECTION] Touch handling

bool Widget::touchBegan(Touch* touch) {
    if (!enabled_ || !hitTest(touch->getLocation())) return false;
    tracking_ = true;
    setHighlighted(true);
    notify(TouchEventType::BEGAN);
    return true;
}

void Widget::touchMoved(Touch* touch) {
    if (!tracking_) return;
    // Sliding off the box drops the highlight but not the press; sliding back restores it.
    setHighlighted(hitTest(touch->getLocation()));
    notify(TouchEventType::MOVED);
}

void Widget::touchEnded(Touch* touch) {
    if (!tracking_) return;
    // Cleared before notify(), so the callback finds no press in progress.
    tracking_ = false;
    // Measured before the highlight goes, so a change of look cannot alter the outcome. A finger
    // lifted outside the box reports CANCELED.
    const bool inside = hitTest(touch->getLocation());
    setHighlighted(false);
    notify(inside ? TouchEventType::ENDED : TouchEventType::CANCELED);
}

void Widget::touchCancelled(Touch*) {
    if (!tracking_) return;
    tracking_ = false;
    setHighlighted(false);
    notify(TouchEventType::CANCELED);
}

void Widget::setHighlighted(bool highlighted) {
    // Repeated moves inside the box stop here and do not redo the look.
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    onHighlightChanged();
}

void Widget::notify(TouchEventType type) {
    if (!callback_) return;
    // The callback may remove this widget from the tree (its last owner) or replace itself.
    RefPtr<Widget> keepAlive(this);
    TouchCallback callback = callback_;
    callback(this, type);
}

}  // namespace engine::ui
