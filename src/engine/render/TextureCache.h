#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>

#include "engine/base/Ref.h"
#include "engine/render/Texture.h"

namespace engine {

// Loads each image file once, shrinks it once to the output's pixels per point, and keeps it.
class TextureCache {
  public:
    static TextureCache& shared();

    // The texture for an asset name (or path), loading it on first use. A missing or undecodable
    // file gives null and one log line. The cache keeps the texture; callers retain what they keep.
    Texture* addImage(const std::string& file);
    // The cached texture, or null; never loads.
    Texture* getTextureForKey(const std::string& file) const;
    void removeAllTextures();
    std::size_t getTextureCount() const { return textures_.size(); }
    // Files decoded so far (tests check that nothing is decoded twice).
    std::size_t getDecodeCount() const { return decodeCount_; }

    // The output pixels per point textures are shrunk to: the render target's, else the view's.
    static float targetPixelsPerPoint();

  private:
    TextureCache() = default;

    std::map<std::string, RefPtr<Texture>> textures_;  // by asset name as asked
    std::set<std::string> reportedMissing_;
    std::size_t decodeCount_ = 0;
};

}  // namespace engine
