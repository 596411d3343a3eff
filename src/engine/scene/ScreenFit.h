#pragma once

#include "engine/base/Geometry.h"

namespace engine {

// Where the game's picture goes on an output of any shape: the one rule the window, the page and
// the offscreen surface share. The design is 320 points across (fixed width); an output taller
// than the design's 2:3 shows more points down, a wider one shows the design's full height in a
// centred column of its shape, with bands at the sides. A resized output gets the visible size of
// its new shape (Director::outputResized) and the screens are laid out again for it.
struct ScreenFit {
    // Points the game may draw in for an output of `frame` pixels: the design width, and the
    // output's height at that width, but never less than the design height.
    static Size visibleSizeFor(Size frame, Size design);
    // The placement of a picture of `visible` points on an output of `frame` pixels.
    static ScreenFit place(Size frame, Size visible);

    Size frame;    // the output, in pixels
    Size visible;  // the game's picture, in points
    float pixelsPerPoint = 1.0f;
    Vec2 origin;  // the picture's top-left corner on the output, in whole pixels

    // The picture's rectangle on the output, in pixels from the top-left.
    Rect pictureInPixels() const {
        return Rect(origin, Size(visible.width * pixelsPerPoint, visible.height * pixelsPerPoint));
    }
    // The whole output in points (the picture's own coordinates, y up): wider or taller than the
    // visible area where there are bands.
    Rect outputInPoints() const;
    // An output pixel (from the top-left) as a point of the picture (y up); outside the picture
    // where it lies in a band.
    Vec2 pixelToPoint(Vec2 pixel) const;
    bool hasBands() const;
};

}  // namespace engine
