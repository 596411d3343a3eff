#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/render/ImageCodec.h"

namespace engine {

// PNG through SDL2_image.
class SdlImageCodec : public ImageCodec {
  public:
    // Larger images are refused before decoding: a small file may declare a huge size, which the
    // decoder would try to allocate (8192 x 8192 RGBA is already 256 MB).
    static constexpr uint32_t kMaxImageSide = 8192;

    // Made on the main thread; pictures may then be decoded on workers.
    SdlImageCodec();

    // Only PNG files are decoded, and only after their header shows a size within kMaxImageSide.
    bool decode(const std::string& path, Image& out) override;
    // Encodes in memory, then writes the file in one go (replacing it atomically when it is a
    // regular file), so a full disk gives false and no truncated picture.
    bool encodePng(const Image& image, const std::string& path) override;
    void releaseThreadState() override;

    // Width and height from the start of a PNG file (signature and IHDR chunk); false when the
    // bytes are not that.
    static bool readPngSize(const uint8_t* bytes, std::size_t size, uint32_t& width, uint32_t& height);
};

}  // namespace engine
