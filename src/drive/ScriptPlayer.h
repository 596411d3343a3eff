#pragma once

#include <string>

#include "drive/FrameDriver.h"
#include "drive/InputScript.h"
#include "engine/base/Geometry.h"

namespace numora {

// Plays an InputScript on the running game, one step after every frame, in the window or
// offscreen alike. Each command takes whole frames: a tap presses in one frame and lifts in the
// next, a shot is the next drawn frame, a wait its length. Nothing waits on the clock, so a script
// with a fixed seed always sees the same frames.
class ScriptPlayer : public FrameDriver {
  public:
    explicit ScriptPlayer(InputScript script) : script_(std::move(script)) {}

    // Before the launch: the saved game and the stored settings the script asks for.
    void prepare() const;
    // After each frame. True once every command has run and every picture has been written.
    bool afterFrame();
    // As a driver of the run: each frame after the launch, finished once afterFrame() says so.
    void afterFrame(uint64_t frame) override;
    bool finished() const override { return done_; }
    // A picture could not be written, or a button was not there.
    bool failed() const { return failed_; }

  private:
    void start(const InputScript::Command& command);
    // Where a button is drawn, in scene points; false when there is no such button.
    bool buttonPoint(const std::string& name, engine::Vec2& point) const;
    bool cellPoint(int column, int row, engine::Vec2& point) const;
    void press(engine::Vec2 point);

    InputScript script_;
    std::size_t next_ = 0;
    int framesLeft_ = 0;
    bool releasePending_ = false;
    engine::Vec2 releaseAt_;
    int picturesAsked_ = 0;
    int picturesDone_ = 0;
    bool failed_ = false;
    bool done_ = false;
};

}  // namespace numora
