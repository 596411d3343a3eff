#pragma once

#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

// The surface the game is shown on: a name and a frame size in pixels.
class View : public Ref {
  public:
    friend class Factory;
    static View* create(const std::string& name, Size frameSizeInPixels);
    const std::string& getName() const { return name_; }
    Size getFrameSize() const { return frameSize_; }
    void setFrameSize(Size size) { frameSize_ = size; }

  private:
    View(std::string name, Size size) : name_(std::move(name)), frameSize_(size) {}
    std::string name_;
    Size frameSize_;
};

}  // namespace engine
