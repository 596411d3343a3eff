#pragma once

#include <vector>

namespace engine {

class Action;
class Node;

// Steps every running action once per frame, in the order they were started. An action (and its
// target) is retained while it runs. Actions started during the pass begin on the next frame.
class ActionManager {
  public:
    static ActionManager& shared();

    // Starts the action on the target. An action that is running, or ran before, is refused
    // (false, one log line): stepping it twice a frame, or from its end state, is never meant.
    bool addAction(Action* action, Node* target);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(const Node* target);
    void removeAllActions();
    std::size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    std::size_t getNumberOfRunningActions() const;

    void update(double dt);

  private:
    struct Entry {
        Action* action;
        Node* target;
        bool removed;
    };
    void finish(Entry& entry);
    void compact();

    std::vector<Entry> entries_;
    int updating_ = 0;
};

}  // namespace engine
