#pragma once

#include <string>

#include "engine/render/Image.h"

namespace engine {

// Reads and writes image files. The drawing code only sees this; the SDL2_image implementation
// lives with the rest of the platform code.
class ImageCodec {
  public:
    virtual ~ImageCodec() = default;
    // Decodes any supported file into straight RGBA. False (and `out` untouched) on failure.
    virtual bool decode(const std::string& path, Image& out) = 0;
    // Writes a 3- or 4-channel image as PNG. False when the file cannot be written. Safe to call
    // from a worker thread.
    virtual bool encodePng(const Image& image, const std::string& path) = 0;
    // Called on a worker thread that encoded images, just before it ends, so the library can free
    // what it kept for that thread.
    virtual void releaseThreadState() {}

    // The codec the engine uses (SDL2_image).
    static ImageCodec& shared();
};

}  // namespace engine
