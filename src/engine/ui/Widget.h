#pragma once

#include <functional>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/scene/Node.h"

namespace engine {
class Touch;
class TouchListener;
}  // namespace engine

namespace engine::ui {

// What a widget's touch callback is told. ENDED means the finger was lifted inside the widget;
// lifted outside (or a touch the system cancelled) it is CANCELED.
enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };

// A node that takes touches on its content box. While touch is enabled it listens with scene-graph
// priority and swallows what it claims: a touch that begins inside its box (as drawn, with every
// transform) and that no widget drawn above it claimed first. Hidden widgets get nothing (the
// dispatcher skips them). Touch is disabled on a new widget.
class Widget : public Node {
  public:
    using TouchCallback = std::function<void(Ref* sender, TouchEventType type)>;

    ~Widget() override;

    // Turning touch off drops a touch in progress without any further callback.
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return listener_ != nullptr; }
    // A disabled widget ignores touches (and a button shows its disabled image).
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return swallow_; }
    // True while a touch that began on the widget is down and inside it.
    bool isHighlighted() const { return highlighted_; }

    void addTouchEventListener(TouchCallback callback) { callback_ = std::move(callback); }

    // True when the point (world coordinates) lies on the content box as drawn.
    bool hitTest(const Vec2& worldPoint) const;

  protected:
    Widget() = default;
    // A change of the pressed look (buttons override it).
    virtual void onHighlightChanged() {}

  private:
    bool touchBegan(Touch* touch);
    void touchMoved(Touch* touch);
    void touchEnded(Touch* touch);
    void touchCancelled(Touch* touch);
    void setHighlighted(bool highlighted);
    void notify(TouchEventType type);

    TouchListener* listener_ = nullptr;  // retained while touch is enabled
    TouchCallback callback_;
    bool enabled_ = true;
    bool swallow_ = true;
    bool highlighted_ = false;
    bool tracking_ = false;  // a claimed touch is down
};

}  // namespace engine::ui
