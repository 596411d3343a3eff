#pragma once

#include <vector>

namespace engine {

class Node;

// Runs the per-frame hook of every scheduled node, in the order they were scheduled.
// A node scheduled during a pass starts on the next frame; one unscheduled during a pass is skipped.
class Scheduler {
  public:
    static Scheduler& shared();

    void scheduleUpdate(Node* node);
    void unscheduleUpdate(const Node* node);
    bool isScheduled(const Node* node) const;
    void update(float dt);
    void unscheduleAll();
    std::size_t scheduledCount() const;

  private:
    struct Entry {
        Node* node;
        bool removed;
    };
    std::vector<Entry> entries_;
    bool updating_ = false;
};

}  // namespace engine
