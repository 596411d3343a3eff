/*
 * Sorts indices instead of the boxes, then fills shelves left to right, opening a new one below
 * when a row is full.
 */
#include "GlyphPacker.h"

#include <algorithm>
#include <numeric>

namespace numora::tools {

GlyphPacker::GlyphPacker(int pageWidth, int spacing) : pageWidth_(pageWidth), spacing_(spacing) {}

int GlyphPacker::pack(std::vector<Box>& boxes) const {
    std::vector<size_t> order(boxes.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Tallest first; ties by width then by input order, so the layout is stable.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (boxes[a].height != boxes[b].height) return boxes[a].height > boxes[b].height;
        return boxes[a].width > boxes[b].width;
    });

    int x = spacing_;
    int y = spacing_;
    int shelfHeight = 0;
    for (size_t i : order) {
        Box& box = boxes[i];
        // With a page of 1024 and spacing 4, the widest box that fits is 1016.
        if (box.width + 2 * spacing_ > pageWidth_) return 0;
        if (x + box.width + spacing_ > pageWidth_) {
            y += shelfHeight + spacing_;
            x = spacing_;
            shelfHeight = 0;
        }
        box.x = x;
        box.y = y;
        x += box.width + spacing_;
        shelfHeight = std::max(shelfHeight, box.height);
    }
    // The last shelf's height and the bottom margin count too: 300 used rows give a page of 512,
    // and no boxes with spacing 4 give 8.
    const int used = y + shelfHeight + spacing_;
    int height = 1;
    while (height < used) height *= 2;
    return height;
}

}  // namespace numora::tools
