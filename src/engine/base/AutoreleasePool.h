#pragma once

#include <vector>

namespace engine {

class Ref;

// Holds one reference for each autoreleased object until the end of the frame.
class AutoreleasePool {
  public:
    static AutoreleasePool& shared();

    void addObject(Ref* object);
    // Releases every object added so far. Objects autoreleased while draining go to the next drain.
    void drain();
    bool contains(const Ref* object) const;
    std::size_t size() const { return objects_.size(); }

  private:
    std::vector<Ref*> objects_;
};

}  // namespace engine
