/*
 * Keeps one ordered list of observers and calls those whose name matches a posted notification
 * before the post returns. Removal both erases an entry from the list and marks it, because a post
 * in progress walks its own copy. There is no locking, so posting and registration belong on one
 * thread.
 */
#include "engine/base/NotificationCenter.h"

#include <algorithm>

#include "engine/base/Ref.h"

namespace engine {

NotificationCenter& NotificationCenter::shared() {
    // Never destroyed: nodes living in static storage unregister from it as the program exits.
    static auto* center = new NotificationCenter;
    return *center;
}

void NotificationCenter::addObserver(const void* owner, const std::string& name, Handler handler) {
    // Shared ownership lets a post's snapshot keep a handler alive even when that handler removes
    // itself while running.
    observers_.push_back(std::make_shared<Observer>(Observer{owner, name, std::move(handler)}));
}

void NotificationCenter::removeObserver(const void* owner, const std::string& name) {
    std::erase_if(observers_, [&](const std::shared_ptr<Observer>& o) {
        bool match = o->owner == owner && o->name == name;
        // Erasing affects just the live list; the flag reaches snapshots, which point at the same
        // Observer.
        if (match) o->removed = true;
        return match;
    });
}

void NotificationCenter::removeAllObservers(const void* owner) {
    std::erase_if(observers_, [&](const std::shared_ptr<Observer>& o) {
        bool match = o->owner == owner;
        if (match) o->removed = true;
        return match;
    });
}

void NotificationCenter::postNotification(const std::string& name, Ref* object) {
    // Iterate a copy so handlers can change the list; skip those removed meanwhile.
    RefPtr<Ref> keepAlive(object);
    // Observers added by a handler are absent from this copy and first hear the next post. The
    // reference taken above keeps object alive until the last handler returns; null is passed
    // through.
    auto snapshot = observers_;
    for (const auto& observer : snapshot) {
        if (!observer->removed && observer->name == name) observer->handler(object);
    }
}

void NotificationCenter::removeAllObserversForTesting() {
    for (const auto& o : observers_) o->removed = true;
    observers_.clear();
}

std::size_t NotificationCenter::observerCount() const { return observers_.size(); }

}  // namespace engine
