#include "engine/scene/input/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/scene/Node.h"

namespace engine {

EventDispatcher& EventDispatcher::shared() {
    static EventDispatcher dispatcher;
    return dispatcher;
}

// [SECTION] Listener lists

void EventDispatcher::addEventListenerWithSceneGraphPriority(TouchListener* listener, Node* node) {
    if (!listener || !node || listener->node_) return;
    listener->retain();
    listener->node_ = node;
    listener->removed_ = false;
    touchListeners_.push_back(listener);
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(KeyboardListener* listener, Node* node) {
    if (!listener || !node || listener->node_) return;
    listener->retain();
    listener->node_ = node;
    listener->removed_ = false;
    keyListeners_.push_back(listener);
}

void EventDispatcher::removeEventListener(TouchListener* listener) {
    if (!listener || listener->removed_) return;
    auto it = std::find(touchListeners_.begin(), touchListeners_.end(), listener);
    if (it == touchListeners_.end()) return;
    listener->removed_ = true;
    listener->node_ = nullptr;
    purgeRemoved();
}

void EventDispatcher::removeEventListener(KeyboardListener* listener) {
    if (!listener || listener->removed_) return;
    auto it = std::find(keyListeners_.begin(), keyListeners_.end(), listener);
    if (it == keyListeners_.end()) return;
    listener->removed_ = true;
    listener->node_ = nullptr;
    purgeRemoved();
}

void EventDispatcher::removeListenersForNode(const Node* node) {
    for (TouchListener* l : touchListeners_) {
        if (l->node_ == node) {
            l->removed_ = true;
            l->node_ = nullptr;
        }
    }
    for (KeyboardListener* l : keyListeners_) {
        if (l->node_ == node) {
            l->removed_ = true;
            l->node_ = nullptr;
        }
    }
    purgeRemoved();
}

void EventDispatcher::removeAllListeners() {
    for (TouchListener* l : touchListeners_) {
        l->removed_ = true;
        l->node_ = nullptr;
    }
    for (KeyboardListener* l : keyListeners_) {
        l->removed_ = true;
        l->node_ = nullptr;
    }
    active_.clear();
    queue_.clear();
    purgeRemoved();
}

void EventDispatcher::purgeRemoved() {
    if (dispatching_ > 0) return;
    std::vector<TouchListener*> goneTouch;
    std::erase_if(touchListeners_, [&](TouchListener* l) {
        if (l->removed_) goneTouch.push_back(l);
        return l->removed_;
    });
    std::vector<KeyboardListener*> goneKeys;
    std::erase_if(keyListeners_, [&](KeyboardListener* l) {
        if (l->removed_) goneKeys.push_back(l);
        return l->removed_;
    });
    for (auto* l : goneTouch) l->release();
    for (auto* l : goneKeys) l->release();
}

std::size_t EventDispatcher::touchListenerCount() const {
    return static_cast<std::size_t>(
        std::count_if(touchListeners_.begin(), touchListeners_.end(), [](auto* l) { return !l->removed_; }));
}

// [SECTION] Queue

void EventDispatcher::queueTouch(TouchPhase phase, int touchId, Vec2 location) {
    queue_.push_back({false, phase, touchId, location, KeyCode::NONE, {}});
}

void EventDispatcher::queueKeyReleased(KeyCode key) {
    queue_.push_back({true, TouchPhase::BEGAN, 0, {}, key, {}});
}

void EventDispatcher::queueTextInput(const std::string& text) {
    if (!textInputActive_ || text.empty()) return;
    queue_.push_back({true, TouchPhase::BEGAN, 0, {}, KeyCode::NONE, text});
}

void EventDispatcher::setTextInputActive(bool active) {
    if (active == textInputActive_) return;
    textInputActive_ = active;
    if (textInputHandler_) textInputHandler_(active);
}

void EventDispatcher::dispatchQueued(Node* scene) {
    // Most frames have no input; an empty deque still allocates, and an idle frame allocates nothing.
    if (queue_.empty() || held_) {
        purgeRemoved();
        return;
    }
    // Events queued by a handler wait for the next frame.
    std::deque<QueuedEvent> events;
    events.swap(queue_);
    RefPtr<Node> keepScene(scene);
    ++dispatching_;
    for (const QueuedEvent& e : events) {
        // Keys and text given to a field being edited are the field's, not the game's input: a
        // recording of the game leaves them out (its replay has no field to give them to).
        const bool forField = e.isKey && (!e.text.empty() || textInputActive_);
        if (observer_ && !forField) observer_(DeliveredEvent{e.isKey, e.phase, e.touchId, e.location, e.key});
        if (e.isKey)
            dispatchKey(scene, e.key, e.text);
        else
            dispatchTouch(scene, e);
    }
    --dispatching_;
    purgeRemoved();
}

// [SECTION] Priority

namespace {

// Numbers the visible nodes in the order they are drawn (hidden nodes draw nothing, nor do their
// children).
void collectDrawOrder(Node* node, std::unordered_map<const Node*, std::size_t>& order) {
    if (!node->isVisible()) return;
    node->forEachInDrawingOrder([&](Node* child) { collectDrawOrder(child, order); },
                                [&] { order.emplace(node, order.size()); });
}

}  // namespace

std::vector<RefPtr<TouchListener>> EventDispatcher::listenersInPriorityOrder(Node* scene) {
    std::vector<RefPtr<TouchListener>> result;
    if (!scene) return result;
    std::unordered_map<const Node*, std::size_t> order;
    collectDrawOrder(scene, order);
    std::vector<std::pair<std::size_t, TouchListener*>> ranked;
    for (TouchListener* l : touchListeners_) {
        if (l->removed_ || !l->enabled_ || !l->node_) continue;
        auto it = order.find(l->node_);
        if (it == order.end()) continue;  // hidden, or not in this scene
        ranked.emplace_back(it->second, l);
    }
    // Topmost (drawn last) first; listeners on one node keep the order they were added.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& [rank, l] : ranked) result.emplace_back(l);
    return result;
}

// [SECTION] Delivery

void EventDispatcher::dispatchTouch(Node* scene, const QueuedEvent& e) {
    if (e.phase == TouchPhase::BEGAN) {
        // A second "began" for a finger still down means we missed its end: cancel the old one.
        if (active_.count(e.touchId))
            dispatchTouch(scene, {false, TouchPhase::CANCELLED, e.touchId, e.location, {}, {}});
        ActiveTouch active;
        active.touch = RefPtr<Touch>(new Touch(e.touchId, e.location));
        active.touch->release();  // the RefPtr holds it
        for (auto& listener : listenersInPriorityOrder(scene)) {
            if (listener->removed_ || !listener->enabled_) continue;
            bool claimed = listener->onTouchBegan ? listener->onTouchBegan(active.touch.get()) : false;
            if (!claimed) continue;
            active.claimedBy.push_back(listener);
            if (listener->swallow_) break;
        }
        if (!active.claimedBy.empty()) active_[e.touchId] = std::move(active);
        return;
    }

    auto it = active_.find(e.touchId);
    if (it == active_.end()) return;
    ActiveTouch active = it->second;  // copy: handlers may start a new touch with the same id
    if (e.phase != TouchPhase::MOVED) active_.erase(it);
    active.touch->moveTo(e.location);
    for (auto& listener : active.claimedBy) {
        // A listener switched off (or removed) after it claimed the touch hears no more of it.
        if (listener->removed_ || !listener->enabled_) continue;
        switch (e.phase) {
            case TouchPhase::MOVED:
                if (listener->onTouchMoved) listener->onTouchMoved(active.touch.get());
                break;
            case TouchPhase::ENDED:
                if (listener->onTouchEnded) listener->onTouchEnded(active.touch.get());
                break;
            case TouchPhase::CANCELLED:
                if (listener->onTouchCancelled) listener->onTouchCancelled(active.touch.get());
                break;
            case TouchPhase::BEGAN:
                break;
        }
    }
}

void EventDispatcher::cancelActiveTouches() {
    std::map<int, ActiveTouch> active;
    active.swap(active_);
    ++dispatching_;
    for (auto& [id, touch] : active) {
        for (auto& listener : touch.claimedBy) {
            if (!listener->removed_ && listener->enabled_ && listener->onTouchCancelled)
                listener->onTouchCancelled(touch.touch.get());
        }
    }
    --dispatching_;
    purgeRemoved();
}

void EventDispatcher::dispatchKey(Node* scene, KeyCode key, const std::string& text) {
    std::vector<RefPtr<KeyboardListener>> listeners;
    for (KeyboardListener* l : keyListeners_) {
        // Keys go to every enabled listener in the running scene, visible or not.
        if (l->removed_ || !l->enabled_ || !l->node_) continue;
        const Node* root = l->node_;
        while (root->getParent()) root = root->getParent();
        if (root == scene) listeners.emplace_back(l);
    }
    for (auto& l : listeners) {
        if (l->removed_) continue;
        if (!text.empty()) {
            if (l->onTextInput) l->onTextInput(text);
        } else if (l->onKeyReleased) {
            l->onKeyReleased(key);
        }
    }
}

}  // namespace engine
