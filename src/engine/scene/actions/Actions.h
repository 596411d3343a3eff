#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/scene/actions/Action.h"
#include "engine/base/Geometry.h"

namespace engine {

// Waits; its end is what a sequence uses to time the next action.
class DelayTime : public IntervalAction {
  public:
    friend class Factory;
    static DelayTime* create(float duration);
    void update(float) override {}

  private:
    using IntervalAction::IntervalAction;
};

// Calls a function once, on the main thread, inside the frame.
class CallFunc : public InstantAction {
  public:
    friend class Factory;
    static CallFunc* create(std::function<void()> function);
    void execute() override;

  private:
    explicit CallFunc(std::function<void()> f) : function_(std::move(f)) {}
    std::function<void()> function_;
};

// Runs actions one after another. When one ends, the next starts in the same frame with the time
// the previous one did not use, so a delay followed by a callback calls back on the frame the
// delay ends.
class Sequence : public Action {
  public:
    friend class Factory;
    static Sequence* create(std::initializer_list<Action*> actions);
    static Sequence* create(const std::vector<Action*>& actions);
    ~Sequence() override;
    void startWithTarget(Node* target) override;
    void step(double dt) override;
    bool isDone() const override { return index_ >= actions_.size(); }
    void stop() override;
    double getOverflow() const override { return overflow_; }
    float getDuration() const override;

  private:
    explicit Sequence(const std::vector<Action*>& actions);
    std::vector<Action*> actions_;
    std::size_t index_ = 0;
    bool currentStarted_ = false;
    double overflow_ = 0.0;
};

// Runs actions side by side; done when all are. It ends with the part that ends last, so the time
// it leaves over is the smallest leftover among the parts that end in its final step.
class Spawn : public Action {
  public:
    friend class Factory;
    static Spawn* create(std::initializer_list<Action*> actions);
    ~Spawn() override;
    void startWithTarget(Node* target) override;
    void step(double dt) override;
    bool isDone() const override;
    void stop() override;
    double getOverflow() const override { return overflow_; }
    float getDuration() const override;

  private:
    explicit Spawn(std::initializer_list<Action*> actions);
    std::vector<Action*> actions_;
    double overflow_ = 0.0;
};

class MoveTo : public IntervalAction {
  public:
    friend class Factory;
    static MoveTo* create(float duration, const Vec2& position);
    void startWithTarget(Node* target) override;
    void update(float t) override;

  protected:
    MoveTo(float duration, const Vec2& end) : IntervalAction(duration), end_(end) {}
    Vec2 start_;
    Vec2 end_;
};

class MoveBy : public IntervalAction {
  public:
    friend class Factory;
    static MoveBy* create(float duration, const Vec2& delta);
    void startWithTarget(Node* target) override;
    void update(float t) override;

  private:
    MoveBy(float duration, const Vec2& delta) : IntervalAction(duration), delta_(delta) {}
    Vec2 start_;
    Vec2 delta_;
};

class ScaleTo : public IntervalAction {
  public:
    friend class Factory;
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(float t) override;

  private:
    ScaleTo(float duration, float sx, float sy) : IntervalAction(duration), endX_(sx), endY_(sy) {}
    float startX_ = 1.0f, startY_ = 1.0f, endX_, endY_;
};

class FadeTo : public IntervalAction {
  public:
    friend class Factory;
    static FadeTo* create(float duration, uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(float t) override;

  private:
    FadeTo(float duration, uint8_t opacity) : IntervalAction(duration), end_(opacity) {}
    uint8_t start_ = 255;
    uint8_t end_;
};

// Easing wraps an interval action and reshapes its progress; the pure curves are below.
float easeSineIn(float t);
float easeSineOut(float t);

class EaseAction : public IntervalAction {
  public:
    ~EaseAction() override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

  protected:
    EaseAction(IntervalAction* inner, float (*curve)(float));
    IntervalAction* inner_;
    float (*curve_)(float);
};

class EaseSineIn : public EaseAction {
  public:
    friend class Factory;
    static EaseSineIn* create(IntervalAction* inner);

  private:
    using EaseAction::EaseAction;
};

class EaseSineOut : public EaseAction {
  public:
    friend class Factory;
    static EaseSineOut* create(IntervalAction* inner);

  private:
    using EaseAction::EaseAction;
};

}  // namespace engine
