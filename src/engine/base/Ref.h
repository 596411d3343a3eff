#pragma once

#include <cstddef>
#include <functional>
#include <utility>

namespace engine {

// Intrusive reference count. New objects start at one reference, owned by whoever created them;
// create...() helpers hand that reference to the autorelease pool, which drops it at frame end.
class Ref {
  public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain();
    // Drops one reference; the object deletes itself when the count reaches zero.
    void release();
    // Hands one reference to the current autorelease pool. Returns this for chaining; the free
    // function engine::autorelease(object) below does the same and keeps the object's own type.
    Ref* autorelease();

    int getReferenceCount() const { return referenceCount_; }

    // Number of Ref objects alive in the process; tests use it to see leaks and frees.
    static std::size_t liveCount();

  protected:
    Ref();

  private:
    int referenceCount_ = 1;
};

// Hands the object's creation reference to the autorelease pool and returns it as its own type.
template <typename T>
T* autorelease(T* object) {
    if (object) object->Ref::autorelease();
    return object;
}

// The one way objects of the engine come into being. Classes keep their constructors protected,
// so that nothing is built without a creator, and name this class a friend.
class Factory {
  public:
    template <typename T, typename... Args>
    static T* construct(Args&&... args) {
        return new T(std::forward<Args>(args)...);
    }
};

// Builds a T, runs `init` on it (a member function of T returning bool, or any callable taking a
// T&) with `args`, and returns it autoreleased; when init fails the object is destroyed and the
// result is null. Every create...() of a class is one line of this:
//   return engine::createWith<Sprite>([&](Sprite& s) { return s.initWithFile(file); });
template <typename T, typename Init, typename... Args>
T* createWith(Init&& init, Args&&... args) {
    T* object = Factory::construct<T>();
    if (!std::invoke(std::forward<Init>(init), *object, std::forward<Args>(args)...)) {
        object->release();
        return nullptr;
    }
    return autorelease(object);
}

// create<T>() for the usual case: the default constructor, then T::init().
template <typename T>
T* create() {
    return createWith<T>([](T& object) { return object.init(); });
}

// Retaining smart pointer for Ref objects held by plain C++ code.
template <typename T>
class RefPtr {
  public:
    RefPtr() = default;
    // Takes over a reference the caller already owns (a fresh `new`), without retaining again.
    static RefPtr adopt(T* object) {
        RefPtr ptr;
        ptr.object_ = object;
        return ptr;
    }
    // Builds a T with its constructor and owns the creation reference: no pool, no release().
    template <typename... Args>
    static RefPtr make(Args&&... args) {
        return adopt(Factory::construct<T>(std::forward<Args>(args)...));
    }
    RefPtr(T* object) : object_(object) {  // NOLINT: implicit on purpose, like a raw pointer
        if (object_) object_->retain();
    }
    RefPtr(const RefPtr& other) : RefPtr(other.object_) {}
    RefPtr(RefPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ~RefPtr() {
        if (object_) object_->release();
    }
    RefPtr& operator=(RefPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    bool operator==(const RefPtr& other) const { return object_ == other.object_; }
    bool operator==(const T* other) const { return object_ == other; }

  private:
    T* object_ = nullptr;
};

}  // namespace engine
