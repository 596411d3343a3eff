#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assettest {

// A decoded image as 8-bit RGBA, rows top to bottom.
class AssetImage {
  public:
    // Decodes the whole file; false (with error()) when it cannot be read or decoded.
    bool load(const std::string& path);

    int width() const { return width_; }
    int height() const { return height_; }
    // Size in points at the game's content scale.
    double widthPt() const;
    double heightPt() const;
    // Channels of one pixel: 0 red, 1 green, 2 blue, 3 alpha.
    uint8_t at(int x, int y, int channel) const;
    const std::string& error() const { return error_; }

  private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> rgba_;
    std::string error_;
};

}  // namespace assettest
