#pragma once

#include <cstdint>
#include <vector>

namespace engine {

// A decoded picture in memory: rows top to bottom, 8 bits a channel, tightly packed.
// Four channels are straight (not premultiplied) RGBA as PNGs decode; three are opaque RGB.
struct Image {
    int width = 0;
    int height = 0;
    int channels = 4;
    std::vector<uint8_t> pixels;

    bool empty() const { return width <= 0 || height <= 0 || pixels.empty(); }
    std::size_t pitch() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(channels); }
    const uint8_t* pixelAt(int x, int y) const {
        return pixels.data() + static_cast<std::size_t>(y) * pitch() + static_cast<std::size_t>(x * channels);
    }
};

}  // namespace engine
