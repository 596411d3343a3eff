/*
 * Keeps the time for actions. An interval action sums its frame times and passes them to update()
 * as progress; an instant one runs execute() on its first step and reports that step's whole dt as
 * overflow.
 */
#include "engine/scene/actions/Action.h"

#include <algorithm>

namespace engine {

void IntervalAction::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0.0;
    done_ = false;
}

void IntervalAction::step(double dt) {
    if (done_) return;
    elapsed_ += dt;
    if (elapsed_ + kEpsilon >= duration_) {
        // Set before update(), so isDone() already holds inside it. A zero duration ends in this
        // branch and does not reach the division below.
        done_ = true;
        update(1.0f);
        return;
    }
    update(static_cast<float>(std::clamp(elapsed_ / duration_, 0.0, 1.0)));
}

bool IntervalAction::isDone() const { return done_; }

// The slack can end an action just short of its duration; max() turns that small negative
// remainder into 0.
double IntervalAction::getOverflow() const { return done_ ? std::max(0.0, elapsed_ - duration_) : 0.0; }

void InstantAction::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    done_ = false;
}

void InstantAction::step(double dt) {
    if (done_) return;
    done_ = true;
    overflow_ = dt;
    execute();
}

}  // namespace engine
