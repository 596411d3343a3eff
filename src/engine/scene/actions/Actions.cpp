/*
 * Supplies the concrete actions: waits, callbacks, groups in order or side by side, property
 * changes over time, and easing. Groups retain their parts and drive them with the same start,
 * step, isDone and stop calls that the action manager makes on the group. The move, scale and fade
 * actions read their start value from the target when started, then compute every frame from that
 * value and t, so rounding does not build up. Easing keeps its own clock and calls the wrapped
 * action's update() directly, so the wrapped action's step() is not used.
 */
#include "engine/scene/actions/Actions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/scene/Node.h"

namespace engine {

// [SECTION] Delay and callback

DelayTime* DelayTime::create(float duration) {
    return engine::autorelease(Factory::construct<DelayTime>(duration));
}

CallFunc* CallFunc::create(std::function<void()> function) {
    return engine::autorelease(Factory::construct<CallFunc>(std::move(function)));
}

void CallFunc::execute() {
    // An empty std::function is accepted and does nothing; calling it would throw.
    if (function_) function_();
}

// [SECTION] Sequence

Sequence* Sequence::create(std::initializer_list<Action*> actions) {
    return create(std::vector<Action*>(actions));
}

Sequence* Sequence::create(const std::vector<Action*>& actions) {
    return engine::autorelease(Factory::construct<Sequence>(actions));
}

Sequence::Sequence(const std::vector<Action*>& actions) {
    for (Action* a : actions) {
        // Nulls are dropped here so that the later loops need no check. A sequence left with no
        // parts counts as done from the start, and a step on it passes on the whole dt.
        if (!a) continue;
        a->retain();
        actions_.push_back(a);
    }
}

Sequence::~Sequence() {
    for (Action* a : actions_) a->release();
}

// No part is started here. Each starts when its turn comes, so a move or fade reads the value its
// predecessor left behind.
void Sequence::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    index_ = 0;
    currentStarted_ = false;
    overflow_ = 0.0;
}

void Sequence::step(double dt) {
    // Keep ourselves alive: a callback inside may stop every action of the target.
    RefPtr<Sequence> self(this);
    // Example: a 0.5 s delay at 0.49 s is stepped with 0.02. It ends at 0.51 and leaves 0.01, and
    // the next action gets that 0.01 in the same frame.
    double remaining = dt;
    while (index_ < actions_.size()) {
        Action* current = actions_[index_];
        if (!currentStarted_) {
            current->startWithTarget(target_);
            currentStarted_ = true;
        }
        current->step(remaining);
        // stop() has cleared target_; going on could start the next action on a null target.
        if (!target_) return;  // stopped from inside the step
        if (!current->isDone()) return;
        remaining = current->getOverflow();
        current->stop();
        ++index_;
        currentStarted_ = false;
    }
    overflow_ = remaining;
}

void Sequence::stop() {
    // Only the current part can need stopping: earlier ones were stopped as they ended, and later
    // ones have not begun.
    if (index_ < actions_.size() && currentStarted_) actions_[index_]->stop();
    Action::stop();
}

float Sequence::getDuration() const {
    float total = 0.0f;
    for (const Action* a : actions_) total += a->getDuration();
    return total;
}

// [SECTION] Spawn

Spawn* Spawn::create(std::initializer_list<Action*> actions) {
    return engine::autorelease(Factory::construct<Spawn>(actions));
}

Spawn::Spawn(std::initializer_list<Action*> actions) {
    for (Action* a : actions) {
        if (!a) continue;
        a->retain();
        actions_.push_back(a);
    }
}

Spawn::~Spawn() {
    for (Action* a : actions_) a->release();
}

void Spawn::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    overflow_ = 0.0;
    // All parts start before any is stepped, so each reads the target as it was before the group
    // changed it.
    for (Action* a : actions_) a->startWithTarget(target);
}

void Spawn::step(double dt) {
    // A part's callback may stop this group and release it, while target_ and actions_ are still
    // read after the part returns.
    RefPtr<Spawn> self(this);
    // Parts that ended in an earlier frame are skipped: their leftover was a frame that is gone.
    double overflow = dt;
    for (Action* a : actions_) {
        if (a->isDone()) continue;
        a->step(dt);
        if (!target_) return;
        // An interval part that is still running reports 0 and brings the minimum down to 0. In a
        // last step of 0.02, parts that leave 0.005 and 0.015 give 0.005.
        overflow = std::min(overflow, a->getOverflow());
    }
    overflow_ = overflow;
}

bool Spawn::isDone() const {
    // Also true for an empty group, which then leaves its whole dt over when stepped.
    return std::all_of(actions_.begin(), actions_.end(), [](const Action* a) { return a->isDone(); });
}

void Spawn::stop() {
    for (Action* a : actions_) a->stop();
    Action::stop();
}

float Spawn::getDuration() const {
    float longest = 0.0f;
    for (const Action* a : actions_) longest = std::max(longest, a->getDuration());
    return longest;
}

// [SECTION] Move, scale, fade

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    return engine::autorelease(Factory::construct<MoveTo>(duration, position));
}

void MoveTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    start_ = target->getPosition();
}

void MoveTo::update(float t) {
    if (target_) target_->setPosition(start_ + (end_ - start_) * t);
}

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    return engine::autorelease(Factory::construct<MoveBy>(duration, delta));
}

void MoveBy::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    start_ = target->getPosition();
}

void MoveBy::update(float t) {
    // Measured from the stored start, not the current position, so a position set elsewhere during
    // the move is overwritten on the next step.
    if (target_) target_->setPosition(start_ + delta_ * t);
}

ScaleTo* ScaleTo::create(float duration, float scale) { return create(duration, scale, scale); }

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    return engine::autorelease(Factory::construct<ScaleTo>(duration, scaleX, scaleY));
}

void ScaleTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleTo::update(float t) {
    if (target_) target_->setScale(startX_ + (endX_ - startX_) * t, startY_ + (endY_ - startY_) * t);
}

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    return engine::autorelease(Factory::construct<FadeTo>(duration, opacity));
}

void FadeTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    start_ = target->getOpacity();
}

void FadeTo::update(float t) {
    if (!target_) return;
    float value = static_cast<float>(start_) + (static_cast<float>(end_) - static_cast<float>(start_)) * t;
    // Rounded to nearest, not cut off: fading from 255 to 0 gives 127.5 at t = 0.5, which becomes
    // 128. The clamp keeps the value in range for the narrowing cast.
    target_->setOpacity(static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 255.0f))));
}

// [SECTION] Easing

float easeSineIn(float t) { return 1.0f - std::cos(t * std::numbers::pi_v<float> * 0.5f); }
// Starts fast and levels off: t = 0.5 gives about 0.71, where easeSineIn gives about 0.29.
float easeSineOut(float t) { return std::sin(t * std::numbers::pi_v<float> * 0.5f); }

// Takes over the inner duration because this wrapper does the timing. A null inner action gives a
// duration of 0, so the wrapper ends on its first step without changing anything.
EaseAction::EaseAction(IntervalAction* inner, float (*curve)(float))
    : IntervalAction(inner ? inner->getDuration() : 0.0f), inner_(inner), curve_(curve) {
    if (inner_) inner_->retain();
}

EaseAction::~EaseAction() {
    if (inner_) inner_->release();
}

void EaseAction::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    // Gives the inner action its target and start value; without this its update() would have
    // nothing to work on.
    if (inner_) inner_->startWithTarget(target);
}

void EaseAction::stop() {
    if (inner_) inner_->stop();
    IntervalAction::stop();
}

void EaseAction::update(float t) {
    if (!inner_) return;
    // The end points are exact whatever the curve's rounding.
    inner_->update(t >= 1.0f ? 1.0f : t <= 0.0f ? 0.0f : curve_(t));
}

EaseSineIn* EaseSineIn::create(IntervalAction* inner) {
    return engine::autorelease(Factory::construct<EaseSineIn>(inner, easeSineIn));
}
EaseSineOut* EaseSineOut::create(IntervalAction* inner) {
    return engine::autorelease(Factory::construct<EaseSineOut>(inner, easeSineOut));
}

}  // namespace engine
