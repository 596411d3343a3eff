/*
 * Counts references per object, deleting it at zero, and counts live objects across the process.
 */
#include "engine/base/Ref.h"

#include <atomic>
#include <cassert>

#include "engine/base/AutoreleasePool.h"

namespace engine {

namespace {
// This counter is atomic but referenceCount_ is a plain int, so two threads must not retain or
// release the same object at once.
std::atomic<std::size_t> gLiveRefs{0};
}

Ref::Ref() { ++gLiveRefs; }

Ref::~Ref() { --gLiveRefs; }

void Ref::retain() {
    assert(referenceCount_ > 0);
    ++referenceCount_;
}

void Ref::release() {
    assert(referenceCount_ > 0);
    // Objects must come from new, and nothing may touch this one after its last release.
    if (--referenceCount_ == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::shared().addObject(this);
    return this;
}

std::size_t Ref::liveCount() { return gLiveRefs.load(); }

}  // namespace engine
