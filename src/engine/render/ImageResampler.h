#pragma once

#include "engine/render/Image.h"

namespace engine {

// Shrinks pictures with area averaging (every source pixel counts by how much of it a target
// pixel covers), so a texture made for five pixels a point stays smooth at two. It works a row at
// a time: besides the result it needs two rows of floats, whatever the size of the picture (per
// thread: a large picture is shrunk in bands of rows side by side).
class ImageResampler {
  public:
    // A straight-RGBA copy of `source` at the given size. Colours are averaged weighted by their
    // alpha, so transparent pixels do not darken the edges. Sizes below 1 become 1.
    static Image resizeArea(const Image& source, int width, int height);
};

}  // namespace engine
