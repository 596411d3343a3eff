#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace numora::tools {

// Writes 8-bit RGBA images as PNG files.
class PngWriter {
  public:
    // pixels: width * height * 4 bytes, rows top to bottom. Returns false and fills error on failure.
    static bool writeRgba(const std::string& path, int width, int height, const std::vector<uint8_t>& pixels,
                          std::string& error);
};

}  // namespace numora::tools
