#pragma once

#include <functional>
#include <string>

#include "engine/base/Ref.h"
#include "engine/scene/input/Touch.h"

namespace engine {

class Node;

// Receives one touch at a time. onTouchBegan answers whether the listener claims the touch; only a
// claimed touch is reported further (moved, ended, cancelled). With swallowing, a claimed touch is
// not offered to listeners below.
class TouchListener : public Ref {
  public:
    friend class Factory;
    static TouchListener* create();

    std::function<bool(Touch*)> onTouchBegan;
    std::function<void(Touch*)> onTouchMoved;
    std::function<void(Touch*)> onTouchEnded;
    std::function<void(Touch*)> onTouchCancelled;

    void setSwallowTouches(bool swallow) { swallow_ = swallow; }
    bool isSwallowTouches() const { return swallow_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    Node* getNode() const { return node_; }

  private:
    friend class EventDispatcher;
    TouchListener() = default;
    bool swallow_ = false;
    bool enabled_ = true;
    Node* node_ = nullptr;  // not retained; the node removes its listeners when it goes
    bool removed_ = false;
};

class KeyboardListener : public Ref {
  public:
    friend class Factory;
    static KeyboardListener* create();
    std::function<void(KeyCode)> onKeyReleased;
    // Text the player typed while text input is on (EventDispatcher::setTextInputActive), as
    // UTF-8: a character, or what an input method composed.
    std::function<void(const std::string&)> onTextInput;
    void setEnabled(bool enabled) { enabled_ = enabled; }
    Node* getNode() const { return node_; }

  private:
    friend class EventDispatcher;
    KeyboardListener() = default;
    bool enabled_ = true;
    Node* node_ = nullptr;
    bool removed_ = false;
};

}  // namespace engine
