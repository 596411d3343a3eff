#pragma once

#include "engine/base/Ref.h"

namespace engine {

// A float in a Ref, so it can travel as a notification's object.
class BoxedFloat : public Ref {
  public:
    friend class Factory;
    static BoxedFloat* create(float value);
    float getValue() const { return value_; }

  private:
    explicit BoxedFloat(float value) : value_(value) {}
    float value_;
};

}  // namespace engine
