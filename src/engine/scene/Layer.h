#pragma once

#include "engine/scene/input/Touch.h"
#include "engine/scene/Node.h"

namespace engine {

class KeyboardListener;

// A full-screen node that can receive key events.
class Layer : public Node {
  public:
    friend class Factory;
    static Layer* create();
    bool init() override;
    ~Layer() override;

    // Turns key-released events on or off for this layer (onKeyReleased).
    void setKeyboardEnabled(bool enabled);
    bool isKeyboardEnabled() const { return keyboardListener_ != nullptr; }
    virtual void onKeyReleased(KeyCode key);

  private:
    KeyboardListener* keyboardListener_ = nullptr;
};

}  // namespace engine
