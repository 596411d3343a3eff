#pragma once

#include <cstddef>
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
    // Hands one reference to the current autorelease pool. Returns this for chaining.
    Ref* autorelease();

    int getReferenceCount() const { return referenceCount_; }

    // Number of Ref objects alive in the process; tests use it to see leaks and frees.
    static std::size_t liveCount();

  protected:
    Ref();

  private:
    int referenceCount_ = 1;
};

// Retaining smart pointer for Ref objects held by plain C++ code.
template <typename T>
class RefPtr {
  public:
    RefPtr() = default;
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
