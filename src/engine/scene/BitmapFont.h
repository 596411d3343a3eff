#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class Texture;

// One glyph of a bitmap font, in the font's pixels: its rectangle on the page image (origin at the
// image's top-left), where it sits relative to the pen and the line top, and how far the pen moves.
struct BitmapGlyph {
    uint32_t id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int xOffset = 0;
    int yOffset = 0;
    int xAdvance = 0;
    int page = 0;
};

// A bitmap font read from the text form of the .fnt format (info, common, page, chars, char,
// kernings, kerning lines of key=value pairs). Page images are loaded through the texture cache,
// relative to the folder of the .fnt file, and only from inside it: a page named by an absolute path
// or through ".." is refused (and logged). Damaged input never crashes: malformed lines and
// out-of-range values are dropped, and a glyph on a page that does not exist draws nothing.
class BitmapFont : public Ref {
  public:
    friend class Factory;
    // Limits that keep a damaged file from producing absurd geometry.
    static constexpr int kMaxCoordinate = 1 << 16;
    static constexpr int kMaxPages = 256;
    static constexpr uint32_t kMaxCodePoint = 0x10FFFF;

    // The font for an asset name or path, parsed once and kept. Null (and one log line) when the
    // file is missing or is not a usable font.
    static BitmapFont* getOrLoad(const std::string& fontFile);
    // Parses .fnt text; `pageFolder` is prefixed to page file names (may be empty). Null when the
    // text is not a usable font (no positive line height). Autoreleased.
    static BitmapFont* createFromText(std::string_view text, const std::string& pageFolder = std::string());
    // Forgets every loaded font (tests).
    static void purgeCache();

    int getLineHeight() const { return lineHeight_; }
    int getBase() const { return base_; }
    std::size_t getGlyphCount() const { return glyphs_.size(); }
    std::size_t getKerningCount() const { return kernings_.size(); }
    std::size_t getPageCount() const { return pages_.size(); }
    // Page files the font named outside its own folder, which are not loaded.
    const std::vector<std::string>& getRefusedPages() const { return refusedPages_; }
    // Lines (counted from 1) of `page` entries without a usable id or file name, which load nothing.
    const std::vector<int>& getDamagedPageLines() const { return damagedPageLines_; }
    // The page's image path as the font names it, joined to the page folder; empty if undeclared.
    std::string getPagePath(int page) const;

    // Null when the font lacks the character.
    const BitmapGlyph* findGlyph(uint32_t codePoint) const;
    // Pen adjustment in pixels between two consecutive characters (0 when none is given).
    int getKerning(uint32_t first, uint32_t second) const;
    // The page's texture, loaded on first use; null when the page is undeclared or its image missing.
    Texture* getPageTexture(int page) const;

  private:
    BitmapFont() = default;
    bool parse(std::string_view text);

    int lineHeight_ = 0;
    int base_ = 0;
    std::string pageFolder_;
    std::vector<std::string> pages_;         // by page id; empty entry for an id never declared
    std::vector<std::string> refusedPages_;  // page files outside the font's folder, as named
    std::vector<int> damagedPageLines_;
    std::unordered_map<uint32_t, BitmapGlyph> glyphs_;
    std::unordered_map<uint64_t, int> kernings_;
};

}  // namespace engine
