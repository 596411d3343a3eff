/*
 * Holds a list of running actions with their targets and steps them by index. Starting a pair
 * takes a reference to each; finish() marks the entry, stops the action and gives both references
 * back. Marked entries stay in place until compact() finds no pass open, because updating_ counts
 * passes that may be nested. Each loop that can finish entries therefore raises the counter first,
 * and compacts only after lowering it.
 */
#include "engine/scene/actions/ActionManager.h"

#include <algorithm>

#include "engine/scene/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace engine {

ActionManager& ActionManager::shared() {
    static ActionManager manager;
    return manager;
}

bool ActionManager::addAction(Action* action, Node* target) {
    if (!action || !target) return false;
    if (action->run_) {
        ENGINE_LOG("actions", "action %p already running or finished; not started again",
                   static_cast<const void*>(action));
        return false;
    }
    action->run_ = true;
    action->retain();
    target->retain();
    entries_.push_back({action, target, false});
    // The entry is listed and both references are held before this call, so code run by the start
    // already finds the action registered.
    action->startWithTarget(target);
    return true;
}

// Stops the action and drops both references. Marks first: releasing may free the target, whose
// destructor comes back here.
void ActionManager::finish(Entry& entry) {
    if (entry.removed) return;
    entry.removed = true;
    // Copied out because `entry` refers into the vector: code run by the stop or the releases may
    // add an action and move the storage.
    Action* action = entry.action;
    Node* target = entry.target;
    action->stop();
    action->release();
    target->release();
}

void ActionManager::compact() {
    // A removal made from inside update() still sees a count of 1 here, so the erase waits for the
    // outer pass and that pass's indices stay valid.
    if (updating_ == 0) std::erase_if(entries_, [](const Entry& e) { return e.removed; });
}

void ActionManager::removeAction(Action* action) {
    ++updating_;  // keep indices stable while releases run destructors
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].action == action && !entries_[i].removed) finish(entries_[i]);
    }
    --updating_;
    compact();
}

void ActionManager::removeAllActionsFromTarget(const Node* target) {
    ++updating_;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].target == target && !entries_[i].removed) finish(entries_[i]);
    }
    --updating_;
    compact();
}

void ActionManager::removeAllActions() {
    ++updating_;
    for (std::size_t i = 0; i < entries_.size(); ++i) finish(entries_[i]);
    --updating_;
    compact();
}

std::size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [target](const Entry& e) {
        return e.target == target && !e.removed;
    }));
}

std::size_t ActionManager::getNumberOfRunningActions() const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.removed; }));
}

void ActionManager::update(double dt) {
    ++updating_;
    // Fixed before the loop: with 3 entries now and one added by a step, only indices 0 to 2 are
    // visited.
    std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (entries_[i].removed) continue;
        Action* action = entries_[i].action;
        // The action may be freed by the time this returns, so the removed flag has to be tested
        // before isDone() touches it.
        action->step(dt);
        // The step may have stopped it (a callback stopping its target's actions) or grown the list.
        if (!entries_[i].removed && action->isDone()) finish(entries_[i]);
    }
    --updating_;
    compact();
}

}  // namespace engine
