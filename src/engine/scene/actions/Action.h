#pragma once

#include "engine/base/Ref.h"

namespace engine {

class Node;

// Base of every action. An action runs on one target node; the action manager steps it once per
// frame with the frame time until it is done. An action object runs once: make a new one to run
// it again.
class Action : public Ref {
  public:
    virtual void startWithTarget(Node* target) { target_ = target; }
    // Advances the action by dt seconds.
    virtual void step(double dt) = 0;
    virtual bool isDone() const = 0;
    virtual void stop() { target_ = nullptr; }
    // Time past the end that the last step did not use (a sequence hands it to the next action).
    virtual double getOverflow() const { return 0.0; }
    virtual float getDuration() const { return 0.0f; }
    Node* getTarget() const { return target_; }

  protected:
    Action() = default;
    Node* target_ = nullptr;

  private:
    friend class ActionManager;
    bool run_ = false;  // handed to the action manager once already
};

// An action with a duration. Its elapsed time is the sum of the frame times it was stepped with;
// it finishes on the first step at which that sum reaches the duration, and then applies progress 1.
class IntervalAction : public Action {
  public:
    void startWithTarget(Node* target) override;
    void step(double dt) override;
    bool isDone() const override;
    double getOverflow() const override;
    float getDuration() const override { return duration_; }
    double getElapsed() const { return elapsed_; }

    // Applies progress t in [0, 1].
    virtual void update(float t) = 0;

  protected:
    explicit IntervalAction(float duration) : duration_(duration < 0.0f ? 0.0f : duration) {}
    // Frame times are sums of 1/60; a whisker of slack keeps 30 frames equal to 0.5 s.
    static constexpr double kEpsilon = 1e-6;
    float duration_;
    double elapsed_ = 0.0;
    bool done_ = false;
};

// An action that happens at once: it is done after its first step.
class InstantAction : public Action {
  public:
    void startWithTarget(Node* target) override;
    void step(double dt) override;
    bool isDone() const override { return done_; }
    double getOverflow() const override { return overflow_; }
    virtual void execute() = 0;

  protected:
    InstantAction() = default;
    bool done_ = false;
    double overflow_ = 0.0;
};

}  // namespace engine
