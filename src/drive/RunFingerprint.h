#pragma once

#include <cstdint>
#include <string>

namespace numora {

// A running digest of what a run has done, for telling two runs apart: every message to the
// native side and every sound in order, and, at each check, the board (ids and numbers), the
// score and the highest number. Two runs of the same recording give the same check values
// frame for frame; a change in any of them shows at the next check.
class RunFingerprint {
  public:
    void addMessage(const std::string& json);
    void addSound(const std::string& file, float gain);
    // The digest so far combined with the board model as it is now.
    uint64_t check() const;
    void reset() { digest_ = kOffset; }

  private:
    static constexpr uint64_t kOffset = 14695981039346656037ull;
    void mix(const void* data, std::size_t size);
    uint64_t digest_ = kOffset;
};

}  // namespace numora
