#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/render/Texture.h"
#include "engine/scene/BitmapFont.h"
#include "engine/scene/Node.h"

namespace engine {

enum class TextHAlignment { LEFT, CENTER, RIGHT };

// Text drawn with a bitmap font. The content size is the text box in points (the font's pixels
// divided by the content scale): as wide as the widest line, one line height per line. Lines break
// at '\n' and, with a maximum line width, between words. Lines shorter than the box are placed by
// the alignment. Characters the font lacks are skipped. The node colour tints the glyphs.
// Anchored at its centre by default. A missing font gives an empty label, never a crash.
class Label : public Node {
  public:
    friend class Factory;
    // `maxLineWidth` in points, 0 for no limit; `imageOffset` (font pixels) shifts where every glyph
    // is read from on the page image, for fonts packed into a larger image.
    static Label* createWithBMFont(const std::string& fontFile, const std::string& text,
                                   TextHAlignment alignment = TextHAlignment::LEFT, int maxLineWidth = 0,
                                   const Vec2& imageOffset = Vec2());
    bool initWithBMFont(const std::string& fontFile, const std::string& text, TextHAlignment alignment,
                        int maxLineWidth, const Vec2& imageOffset);

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setAlignment(TextHAlignment alignment);
    TextHAlignment getAlignment() const { return alignment_; }
    void setMaxLineWidth(float points);
    float getMaxLineWidth() const { return maxLineWidth_; }
    BitmapFont* getFont() const { return font_.get(); }

    // Glyphs laid out for the current text, and characters skipped because the font lacks them.
    std::size_t getGlyphCount() const { return glyphs_.size(); }
    std::size_t getMissingGlyphCount() const { return missing_; }
    // A laid-out glyph's box in the label's own coordinates (points, y up).
    Rect getGlyphRect(std::size_t index) const {
        return index < glyphs_.size() ? glyphs_[index].box : Rect();
    }

    void draw(DrawList& list, const AffineTransform& nodeToWorld, uint8_t displayedOpacity,
              const Color3B& displayedColor) override;

  protected:
    Label() = default;

  private:
    struct PlacedGlyph {
        Rect box;     // points, label coordinates
        Rect source;  // font pixels on the page image, origin top-left
        int page = 0;
    };

    void layout();
    // The page's texture: loaded with the layout, so the first frame that shows the text does
    // not stop to decode the font image; made again if the output size changed since.
    const Texture* pageTexture(int page);

    RefPtr<BitmapFont> font_;
    std::string text_;
    TextHAlignment alignment_ = TextHAlignment::LEFT;
    float maxLineWidth_ = 0.0f;
    Vec2 imageOffset_;
    std::vector<PlacedGlyph> glyphs_;
    std::size_t missing_ = 0;
    std::vector<std::pair<int, RefPtr<Texture>>> pages_;  // pages the glyphs use (null: missing)
};

}  // namespace engine
