#pragma once

#include <memory>
#include <string>

#include "engine/render/Image.h"

namespace engine {

// Reads and writes image files. The drawing code only sees this; the platform installs the
// implementation (SDL2_image on the desktop), as it installs the sound engine.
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

    // The installed codec. Until one is installed it reads and writes nothing (every call fails,
    // with one log line), so drawing code never needs to know whether a platform is there.
    static ImageCodec& shared();
    // Replaces the installed codec; null installs the one that fails. Nothing may still hold the
    // old one (a capture queue keeps a reference: install before making render targets).
    static ImageCodec& install(std::unique_ptr<ImageCodec> codec);
    // False while the failing stand-in is installed.
    static bool isInstalled();
};

}  // namespace engine
