/*
 * Turns a string into textured quads using a bitmap font. Setup and the setters that change the
 * text's shape end in one layout pass, which decodes the UTF-8, splits and wraps it into lines,
 * measures them, and stores one placed rectangle per visible glyph with the textures of the pages
 * used. Measuring works in whole font pixels; dividing by the content scale comes last and gives
 * the label's points. Drawing only reads that stored result, so a change to an input shows after
 * the next layout. Textures are the exception: they are checked against the texture cache's scales
 * at each draw.
 */
#include "engine/scene/Label.h"

#include <algorithm>
#include <cmath>

#include "engine/render/DrawList.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"

namespace engine {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// UTF-8 to code points; a malformed sequence becomes one replacement character per bad byte.
std::vector<uint32_t> decodeUtf8(const std::string& text) {
    // The lead byte gives the number of continuation bytes and the top bits, and each continuation
    // byte adds six more. For E2 82 AC, cp goes from 0x2 to 0x82 to 0x20AC.
    std::vector<uint32_t> out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        std::size_t extra = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1Fu;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0Fu;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07u;
        }
        // A stray continuation byte or an impossible lead byte leaves extra at 0 and fails here.
        // The second test keeps the reads inside the text when a sequence is cut off at its end.
        bool ok = extra > 0 && i + extra < n;
        for (std::size_t k = 1; ok && k <= extra; ++k) {
            const unsigned char cc = s[i + k];
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3Fu);
        }
        // Only the lead byte is skipped on failure, so a good character right after a broken
        // sequence is still decoded.
        if (!ok || cp > BitmapFont::kMaxCodePoint) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

using Line = std::vector<uint32_t>;

// Width in font pixels of a run of characters: the pen's travel or the last ink edge, whichever
// reaches further.
int measure(const BitmapFont& font, const uint32_t* begin, const uint32_t* end) {
    // With an offset of 1, a width of 10 and an advance of 8, the pen ends at 8 but the ink at 11,
    // so the result is 11. Missing characters are skipped without clearing prev, so kerning
    // applies across them. The placement loop in layout() must follow the same rules, or aligned
    // lines would be off.
    int pen = 0, right = 0;
    uint32_t prev = 0;
    bool hasPrev = false;
    for (const uint32_t* p = begin; p != end; ++p) {
        const BitmapGlyph* g = font.findGlyph(*p);
        if (!g) continue;
        if (hasPrev) pen += font.getKerning(prev, *p);
        right = std::max(right, pen + g->xOffset + g->width);
        pen += g->xAdvance;
        prev = *p;
        hasPrev = true;
    }
    return std::max(pen, right);
}

// Greedy word wrap: a line that grows past the limit breaks at its last space (which is dropped),
// or before the character that overflows when the line has no space.
void wrapLine(const BitmapFont& font, const Line& line, int maxPixels, std::vector<Line>& out) {
    std::size_t start = 0;
    std::size_t lastSpace = std::string::npos;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == ' ') lastSpace = i;
        // The first character of a line is accepted even when it alone is wider than the limit, so
        // every cut makes progress and no line is cut before it holds something.
        if (i <= start || measure(font, line.data() + start, line.data() + i + 1) <= maxPixels) continue;
        std::size_t cut = i, next = i;
        // With a limit of 50 and 10 pixels per character, "hello world" overflows at the space
        // (60), is cut there, and goes on with "world", which fits.
        if (lastSpace != std::string::npos && lastSpace > start) {
            cut = lastSpace;
            next = lastSpace + 1;
        }
        out.emplace_back(line.begin() + static_cast<std::ptrdiff_t>(start),
                         line.begin() + static_cast<std::ptrdiff_t>(cut));
        start = next;
        // No space can lie between the new start and i, because the cut was at the latest one. The
        // old index would point before the new line.
        lastSpace = std::string::npos;
    }
    // The rest goes out even when empty, so a blank line in the text keeps its height.
    out.emplace_back(line.begin() + static_cast<std::ptrdiff_t>(start), line.end());
}

}  // namespace

Label* Label::createWithBMFont(const std::string& fontFile, const std::string& text, TextHAlignment alignment,
                               int maxLineWidth, const Vec2& imageOffset) {
    return createWith<Label>(&Label::initWithBMFont, fontFile, text, alignment, maxLineWidth, imageOffset);
}

bool Label::initWithBMFont(const std::string& fontFile, const std::string& text, TextHAlignment alignment,
                           int maxLineWidth, const Vec2& imageOffset) {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // A missing font (already logged by the loader) leaves the label empty but usable.
    font_ = BitmapFont::getOrLoad(fontFile);
    text_ = text;
    alignment_ = alignment;
    // Zero means no wrapping, and negative widths are treated the same.
    maxLineWidth_ = static_cast<float>(std::max(0, maxLineWidth));
    imageOffset_ = imageOffset;
    layout();
    return true;
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    layout();
}

void Label::setAlignment(TextHAlignment alignment) {
    if (alignment == alignment_) return;
    alignment_ = alignment;
    layout();
}

void Label::setMaxLineWidth(float points) {
    maxLineWidth_ = std::max(0.0f, points);
    layout();
}

// [SECTION] Layout

void Label::layout() {
    // Cleared before the early return, so a label whose text becomes empty keeps no old glyphs to
    // draw.
    glyphs_.clear();
    missing_ = 0;
    pages_.clear();
    const BitmapFont* font = font_.get();
    if (!font || text_.empty()) {
        setContentSize(Size());
        return;
    }

    float scale = Director::shared().getContentScaleFactor();
    // Written as a negation so that a NaN is replaced too; the scale is a divisor below.
    if (!(scale > 0.0f)) scale = 1.0f;

    std::vector<Line> lines;
    Line current;
    const std::vector<uint32_t> codePoints = decodeUtf8(text_);
    // The limit is given in points: 100 points at scale 2 allow 200 font pixels. The fraction is
    // cut off, and a result of 0 turns wrapping off.
    const int maxPixels = static_cast<int>(maxLineWidth_ * scale);
    auto finishLine = [&] {
        if (maxPixels > 0)
            wrapLine(*font, current, maxPixels, lines);
        else
            lines.push_back(current);
        current.clear();
    };
    for (uint32_t cp : codePoints) {
        if (cp == '\n') {
            finishLine();
            continue;
        }
        // Counts occurrences, not distinct characters. The character stays in the line, but
        // measuring and placing pass over it.
        if (!font->findGlyph(cp)) ++missing_;
        current.push_back(cp);
    }
    // The last line has no newline to end it; text ending in a newline gets an empty line here.
    finishLine();

    std::vector<int> widths;
    widths.reserve(lines.size());
    int boxWidth = 0;
    for (const Line& line : lines) {
        widths.push_back(measure(*font, line.data(), line.data() + line.size()));
        boxWidth = std::max(boxWidth, widths.back());
    }
    const int lineHeight = font->getLineHeight();
    const float boxHeight = static_cast<float>(lineHeight) * static_cast<float>(lines.size());

    for (std::size_t l = 0; l < lines.size(); ++l) {
        // In a box 100 wide, a line of 60 is shifted by 20 when centred and by 40 when
        // right-aligned.
        float shift = 0.0f;
        if (alignment_ == TextHAlignment::CENTER)
            shift = static_cast<float>(boxWidth - widths[l]) * 0.5f;
        else if (alignment_ == TextHAlignment::RIGHT)
            shift = static_cast<float>(boxWidth - widths[l]);
        const float lineTop = static_cast<float>(lineHeight) * static_cast<float>(l);

        int pen = 0;
        uint32_t prev = 0;
        bool hasPrev = false;
        for (uint32_t cp : lines[l]) {
            const BitmapGlyph* g = font->findGlyph(cp);
            if (!g) continue;
            if (hasPrev) pen += font->getKerning(prev, cp);
            prev = cp;
            hasPrev = true;
            const int x = pen + g->xOffset;
            pen += g->xAdvance;
            if (g->width <= 0 || g->height <= 0) continue;  // a space: advances, draws nothing

            // Font pixels run down from the top of the box; the label's points run up.
            const float left = (shift + static_cast<float>(x)) / scale;
            // Two lines of height 20 make a box of 40. A glyph on the second with offset 4 and
            // height 12 ends 36 down, so its bottom is 4 pixels up, or 2 points at scale 2.
            const float bottom = (boxHeight - (lineTop + static_cast<float>(g->yOffset + g->height))) / scale;
            PlacedGlyph placed;
            placed.box = Rect(left, bottom, static_cast<float>(g->width) / scale,
                              static_cast<float>(g->height) / scale);
            // Stays in image pixels, unscaled, because draw() divides it by the image's size.
            placed.source =
                Rect(static_cast<float>(g->x) + imageOffset_.x, static_cast<float>(g->y) + imageOffset_.y,
                     static_cast<float>(g->width), static_cast<float>(g->height));
            placed.page = g->page;
            glyphs_.push_back(placed);
            // Each page is looked up once per layout, and a page without a texture is recorded as
            // null.
            if (std::none_of(pages_.begin(), pages_.end(), [&](const auto& p) { return p.first == g->page; }))
                pages_.emplace_back(g->page, font->getPageTexture(g->page));
        }
    }
    setContentSize(Size(static_cast<float>(boxWidth) / scale, boxHeight / scale));
}

const Texture* Label::pageTexture(int page) {
    for (auto& [number, texture] : pages_) {
        if (number != page) continue;
        const TextureCache& cache = TextureCache::shared();
        // The stored texture was made for other output scales, so it is fetched again and replaces
        // the entry. The tolerance absorbs float rounding. A null entry stays null until the next
        // layout.
        if (texture && (std::fabs(texture->getPixelsPerPoint() - cache.getPixelsPerPoint()) > 1e-4f ||
                        std::fabs(texture->getContentScale() - cache.getContentScale()) > 1e-4f)) {
            texture = font_->getPageTexture(page);
        }
        return texture.get();
    }
    return nullptr;
}

// [SECTION] Drawing

void Label::draw(DrawList& list, const AffineTransform& nodeToWorld, uint8_t displayedOpacity,
                 const Color3B& displayedColor) {
    if (!font_ || glyphs_.empty() || displayedOpacity == 0) return;
    const Color4B color(displayedColor, displayedOpacity);
    // Most fonts have one page: look its texture up once per draw, not once per glyph.
    int cachedPage = -1;
    const Texture* texture = nullptr;
    for (const PlacedGlyph& g : glyphs_) {
        if (g.page != cachedPage) {
            cachedPage = g.page;
            texture = pageTexture(g.page);
        }
        if (!texture) continue;
        const Size image = texture->getOriginalPixelSize();
        if (image.width <= 0.0f || image.height <= 0.0f) continue;
        // A glyph at x 64 and 32 wide in an image 256 wide spans 0.25 to 0.375. Clamping keeps a
        // rectangle that sticks out of the image, through its own numbers or the image offset,
        // within its edges.
        const float u0 = std::clamp(g.source.getMinX() / image.width, 0.0f, 1.0f);
        const float u1 = std::clamp(g.source.getMaxX() / image.width, 0.0f, 1.0f);
        const float v0 = std::clamp(g.source.getMinY() / image.height, 0.0f, 1.0f);
        const float v1 = std::clamp(g.source.getMaxY() / image.height, 0.0f, 1.0f);

        DrawQuad& quad = list.addQuad();
        quad.texture = texture->getDrawnTexture();
        // Corners run from bottom left to bottom right, top right and top left; the uv entries
        // below must keep this order.
        quad.corners[0] = nodeToWorld.apply(Vec2(g.box.getMinX(), g.box.getMinY()));
        quad.corners[1] = nodeToWorld.apply(Vec2(g.box.getMaxX(), g.box.getMinY()));
        quad.corners[2] = nodeToWorld.apply(Vec2(g.box.getMaxX(), g.box.getMaxY()));
        quad.corners[3] = nodeToWorld.apply(Vec2(g.box.getMinX(), g.box.getMaxY()));
        // v grows downwards in the image, y upwards on screen.
        quad.uv[0] = texture->atlasUv(u0, v1);
        quad.uv[1] = texture->atlasUv(u1, v1);
        quad.uv[2] = texture->atlasUv(u1, v0);
        quad.uv[3] = texture->atlasUv(u0, v0);
        for (auto& c : quad.colors) c = color;
    }
}

}  // namespace engine
