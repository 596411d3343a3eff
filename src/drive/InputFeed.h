#pragma once

#include <cstdint>
#include <vector>

#include "drive/FrameDriver.h"
#include "drive/InputRecording.h"

namespace numora {

// The one way scripted input reaches the game: events with the frame they are delivered in,
// handed to the event dispatcher just before that frame. Replays, the scripted input file
// (--script), the bot (--autoplay) and headless taps all feed the game through it, so what they
// do is exactly what a recording of them replays.
class InputFeed : public FrameDriver {
  public:
    // Queues one event for the next frame, now.
    static void deliver(const InputEvent& event);

    // Adds an event for a later frame; events of one frame keep the order they were added in.
    void add(const InputEvent& event);
    void addTouch(uint64_t frame, engine::TouchPhase phase, int finger, engine::Vec2 point);
    // Call after frame `frame` has run (0: after the launch): delivers the events of frame + 1.
    void afterFrame(uint64_t frame) override;
    bool empty() const { return next_ >= events_.size(); }
    // The frame of the last event still to come; 0 when none.
    uint64_t lastFrame() const { return events_.empty() ? 0 : events_.back().frame; }

  private:
    std::vector<InputEvent> events_;  // in frame order
    std::size_t next_ = 0;
};

}  // namespace numora
