#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/scene/input/EventListener.h"
#include "engine/scene/input/Touch.h"

namespace engine {

class Node;

// Queues input from the platform and hands it to listeners at the start of the next frame.
// Touch listeners are ordered by scene-graph priority: the order in which their nodes are drawn,
// topmost first. A listener whose node (or an ancestor) is hidden, or that is not in the running
// scene, gets nothing.
class EventDispatcher {
  public:
    static EventDispatcher& shared();

    void addEventListenerWithSceneGraphPriority(TouchListener* listener, Node* node);
    void addEventListenerWithSceneGraphPriority(KeyboardListener* listener, Node* node);
    void removeEventListener(TouchListener* listener);
    void removeEventListener(KeyboardListener* listener);
    void removeListenersForNode(const Node* node);
    void removeAllListeners();
    std::size_t touchListenerCount() const;

    // From the platform (or a test), in design points.
    void queueTouch(TouchPhase phase, int touchId, Vec2 location);
    void queueKeyReleased(KeyCode key);
    // Typed text, queued only while text input is on. The delivery observer sees neither it nor
    // the keys delivered while text input is on: what goes into a field is not the game's input.
    void queueTextInput(const std::string& text);

    // Text input (a field being edited): the platform starts or stops its text events (and a
    // screen keyboard where there is one) through the handler it gives.
    void setTextInputActive(bool active);
    bool isTextInputActive() const { return textInputActive_; }
    void setTextInputHandler(std::function<void(bool)> handler) { textInputHandler_ = std::move(handler); }
    bool hasQueuedEvents() const { return !queue_.empty(); }

    // Held: input is queued but not delivered (the page's game while it still waits to know
    // whether it is ranked); released, the next frame delivers all of it in order.
    void setHeld(bool held) { held_ = held; }
    bool isHeld() const { return held_; }

    // Delivers everything queued so far, against the given scene (nothing while held).
    void dispatchQueued(Node* scene);
    // Every touch in progress is cancelled for the listeners that hold it (the scene they were
    // on is covered); later events of those fingers reach nobody until they go down again.
    void cancelActiveTouches();

    // Sees every event as it is delivered, whoever queued it (recordings of a run). A key event
    // has `isKey` set and only `key` filled in. Null: nobody watches.
    struct DeliveredEvent {
        bool isKey;
        TouchPhase phase;
        int touchId;
        Vec2 location;
        KeyCode key;
    };
    void setDeliveryObserver(std::function<void(const DeliveredEvent&)> observer) {
        observer_ = std::move(observer);
    }

  private:
    struct QueuedEvent {
        bool isKey;
        TouchPhase phase;
        int touchId;
        Vec2 location;
        KeyCode key;
        std::string text;  // typed text; `isKey` set, `key` NONE
    };
    struct ActiveTouch {
        RefPtr<Touch> touch;
        std::vector<RefPtr<TouchListener>> claimedBy;
    };

    void dispatchTouch(Node* scene, const QueuedEvent& event);
    void dispatchKey(Node* scene, KeyCode key, const std::string& text);
    std::vector<RefPtr<TouchListener>> listenersInPriorityOrder(Node* scene);
    void purgeRemoved();

    std::vector<TouchListener*> touchListeners_;   // retained
    std::vector<KeyboardListener*> keyListeners_;  // retained
    std::deque<QueuedEvent> queue_;
    std::map<int, ActiveTouch> active_;
    int dispatching_ = 0;
    std::function<void(const DeliveredEvent&)> observer_;
    bool textInputActive_ = false;
    bool held_ = false;
    std::function<void(bool)> textInputHandler_;
};

}  // namespace engine
