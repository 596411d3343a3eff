#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace numora::tools {

// Bakes an outline font into a bitmap font: one page image of white glyphs whose alpha is the
// coverage (so a label's colour tints them) and a text .fnt description with advances and kerning.
class FontBaker {
  public:
    struct Options {
        std::string fontPath;
        std::string metricsPath;  // optional kerning metrics attached to the face (an .afm for Type 1)
        std::string faceName;     // written to the info line
        int pixelSize = 200;      // em size in page pixels
        double lineHeightEm = 1.2;
        uint32_t centreGlyph = '0';  // this glyph ends up vertically centred in the line box
        int pageWidth = 1024;
        int spacing = 4;
        std::vector<uint32_t> charset;
    };

    struct Glyph {
        uint32_t id = 0;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        int xoffset = 0;
        int yoffset = 0;
        int xadvance = 0;
        std::vector<uint8_t> coverage;  // width * height bytes
    };

    struct Kerning {
        uint32_t first = 0;
        uint32_t second = 0;
        int amount = 0;
    };

    // The printable ASCII range, space to tilde.
    static std::vector<uint32_t> asciiCharset();

    bool bake(const Options& options, std::string& error);

    // Writes the page image and the .fnt file that names it (pageFile is the bare file name).
    // `shrink` > 1 writes the page that many times smaller on each side (a copy for small screens).
    bool writePage(const std::string& path, std::string& error, int shrink = 1) const;
    // The page at `zoom` (0 < zoom < 1) of its size on each side, rounded to whole pixels: each
    // pixel the mean coverage of the page area it covers (glyphs stay where they were, scaled).
    bool writeScaledPage(const std::string& path, double zoom, std::string& error) const;
    bool writeFnt(const std::string& path, const std::string& pageFile, std::string& error) const;

    const std::vector<Glyph>& glyphs() const { return glyphs_; }
    const std::vector<Kerning>& kernings() const { return kernings_; }
    int lineHeight() const { return lineHeight_; }
    int base() const { return base_; }
    int pageWidth() const { return pageWidth_; }
    int pageHeight() const { return pageHeight_; }

  private:
    Options options_;
    std::vector<Glyph> glyphs_;
    std::vector<Kerning> kernings_;
    int lineHeight_ = 0;
    int base_ = 0;
    int pageWidth_ = 0;
    int pageHeight_ = 0;
};

}  // namespace numora::tools
