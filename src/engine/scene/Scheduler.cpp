#include "engine/scene/Scheduler.h"

#include <algorithm>

#include "engine/scene/Node.h"

namespace engine {

Scheduler& Scheduler::shared() {
    static Scheduler scheduler;
    return scheduler;
}

void Scheduler::scheduleUpdate(Node* node) {
    if (!node || isScheduled(node)) return;
    entries_.push_back({node, false});
}

void Scheduler::unscheduleUpdate(const Node* node) {
    for (auto& e : entries_) {
        if (e.node == node) e.removed = true;
    }
    if (!updating_) std::erase_if(entries_, [](const Entry& e) { return e.removed; });
}

bool Scheduler::isScheduled(const Node* node) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [node](const Entry& e) { return e.node == node && !e.removed; });
}

void Scheduler::update(float dt) {
    updating_ = true;
    // Entries added during the pass sit past `count` and wait for the next frame.
    std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (entries_[i].removed) continue;
        Node* node = entries_[i].node;
        // A hook may remove (and so free) its own node; keep it alive for the call.
        node->retain();
        node->update(dt);
        node->release();
    }
    updating_ = false;
    std::erase_if(entries_, [](const Entry& e) { return e.removed; });
}

void Scheduler::unscheduleAll() {
    for (auto& e : entries_) e.removed = true;
    if (!updating_) entries_.clear();
}

std::size_t Scheduler::scheduledCount() const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.removed; }));
}

}  // namespace engine
