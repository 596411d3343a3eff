#pragma once

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

// One finger (or the mouse) on the screen, in design points, y up.
class Touch : public Ref {
  public:
    Touch(int id, Vec2 location) : id_(id), start_(location), previous_(location), location_(location) {}
    int getId() const { return id_; }
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    void moveTo(Vec2 location) {
        previous_ = location_;
        location_ = location;
    }

  private:
    int id_;
    Vec2 start_, previous_, location_;
};

enum class TouchPhase { BEGAN, MOVED, ENDED, CANCELLED };

// Keys the game reacts to. The window reports Escape as BACK, the phone's back key.
enum class KeyCode { NONE, BACK, BACKSPACE, ENTER, SPACE, OTHER };

}  // namespace engine
