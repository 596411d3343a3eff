#include "drive/InputFeed.h"

#include <algorithm>

#include "engine/scene/input/EventDispatcher.h"

namespace numora {

void InputFeed::deliver(const InputEvent& e) {
    auto& dispatcher = engine::EventDispatcher::shared();
    if (e.kind == InputEvent::Kind::Key)
        dispatcher.queueKeyReleased(e.key);
    else
        dispatcher.queueTouch(e.phase, e.finger, e.point);
}

void InputFeed::add(const InputEvent& event) {
    // Keep frame order; a later event of the same frame goes after the ones already there.
    auto at =
        std::upper_bound(events_.begin() + static_cast<std::ptrdiff_t>(next_), events_.end(), event.frame,
                         [](uint64_t frame, const InputEvent& e) { return frame < e.frame; });
    events_.insert(at, event);
}

void InputFeed::addTouch(uint64_t frame, engine::TouchPhase phase, int finger, engine::Vec2 point) {
    InputEvent e;
    e.frame = frame;
    e.phase = phase;
    e.finger = finger;
    e.point = point;
    add(e);
}

void InputFeed::afterFrame(uint64_t frame) {
    // An event whose frame has passed (added late) goes out now rather than never.
    while (next_ < events_.size() && events_[next_].frame <= frame + 1) deliver(events_[next_++]);
    // Delivered events are forgotten, so a feed that runs for hours stays small.
    if (next_ > 4096) {
        events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(next_));
        next_ = 0;
    }
}

}  // namespace numora
