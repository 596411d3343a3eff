#pragma once

#include <vector>

namespace numora::tools {

// Places rectangles on a page of fixed width in shelves (rows), tallest first, so the page
// stays small and the packing is the same on every run.
class GlyphPacker {
  public:
    struct Box {
        int width = 0;
        int height = 0;
        int x = 0;
        int y = 0;
    };

    // spacing: empty pixels kept between boxes and around the page edge, so that
    // filtering at draw time never picks up a neighbour's pixels.
    GlyphPacker(int pageWidth, int spacing);

    // Sets x and y of every box; returns the page height used (a power of two),
    // or 0 when a box is wider than the page.
    int pack(std::vector<Box>& boxes) const;

  private:
    int pageWidth_;
    int spacing_;
};

}  // namespace numora::tools
