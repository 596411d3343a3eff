#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Ref;

// Named notifications inside the engine. Observers are called synchronously, in the order they
// were added; an observer may add or remove observers while being called.
class NotificationCenter {
  public:
    using Handler = std::function<void(Ref* object)>;

    static NotificationCenter& shared();

    // `owner` identifies the observer for removal; it is not retained.
    void addObserver(const void* owner, const std::string& name, Handler handler);
    void removeObserver(const void* owner, const std::string& name);
    void removeAllObservers(const void* owner);
    void postNotification(const std::string& name, Ref* object = nullptr);
    // Forgets every observer (tests start from an empty centre).
    void removeAllObserversForTesting();

    std::size_t observerCount() const;

  private:
    struct Observer {
        const void* owner;
        std::string name;
        Handler handler;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Observer>> observers_;
};

}  // namespace engine
