#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

// A list of Ref objects that holds one reference on each member, in insertion order.
//
// Lists stepped once per frame change during their own pass: a tile or a confetti piece that is
// done takes itself out. forEach() therefore walks the list as it was when the pass began, with
// every member of that moment kept alive until the pass ends: each is visited exactly once, none
// is skipped when another leaves, members added during the pass wait for the next one, and a
// member that left is not destroyed under the caller's feet.
template <typename T>
class RefVector {
  public:
    using const_iterator = typename std::vector<T*>::const_iterator;

    RefVector() = default;
    RefVector(const RefVector& other) : items_(other.items_) {
        for (T* item : items_) item->retain();
    }
    RefVector(RefVector&& other) noexcept : items_(std::move(other.items_)) { other.items_.clear(); }
    RefVector& operator=(RefVector other) noexcept {
        std::swap(items_, other.items_);
        return *this;
    }
    ~RefVector() { clear(); }

    // Appends and retains; null is ignored. The same object may be a member more than once.
    void pushBack(T* object) {
        if (!object) return;
        object->retain();
        items_.push_back(object);
    }
    // Removes the first occurrence and releases it (the object may be destroyed here). False when
    // it is not a member.
    bool eraseObject(const T* object) {
        auto it = std::find(items_.begin(), items_.end(), object);
        if (it == items_.end()) return false;
        T* item = *it;
        items_.erase(it);
        item->release();
        return true;
    }
    // Releases every member; the list is empty before any member is destroyed, so a destructor
    // that looks at the list sees it empty.
    void clear() {
        std::vector<T*> gone;
        gone.swap(items_);
        for (T* item : gone) item->release();
    }

    bool contains(const T* object) const {
        return std::find(items_.begin(), items_.end(), object) != items_.end();
    }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    T* at(std::size_t index) const { return items_.at(index); }
    T* front() const { return items_.front(); }
    T* back() const { return items_.back(); }
    // The live list: do not change it while iterating; use forEach() for passes that may.
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }

    // Calls fn(T*) on every member present now, in order (see the class comment).
    template <typename Fn>
    void forEach(Fn&& fn) {
        if (items_.empty()) return;
        // Passes run every frame; the snapshot buffer is kept between them so an idle frame
        // allocates nothing. A pass started from inside a pass gets a buffer of its own.
        std::vector<T*> local;
        std::vector<T*>& snapshot = passDepth_ == 0 ? scratch_ : local;
        snapshot.assign(items_.begin(), items_.end());
        for (T* item : snapshot) item->retain();
        ++passDepth_;
        struct Finish {
            RefVector& list;
            std::vector<T*>& snapshot;
            ~Finish() {
                // A release may destroy a member, whose destructor may start a pass of its own:
                // the buffer stays claimed until every reference is dropped.
                for (T* item : snapshot) item->release();
                snapshot.clear();  // keeps the capacity for the next pass
                --list.passDepth_;
            }
        } finish{*this, snapshot};
        for (T* item : snapshot) fn(item);
    }

  private:
    std::vector<T*> items_;
    std::vector<T*> scratch_;
    int passDepth_ = 0;
};

}  // namespace engine
