/*
 * Renders each character of a charset with FreeType, packs the glyph images onto one page and
 * works out the line box and kerning, keeping it all in the object. The writers then turn that
 * state into PNG pages and a text description without opening the font again. bake() has to
 * succeed before them, because glyph positions and page size are the last things it sets.
 */
#include "FontBaker.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "GlyphPacker.h"
#include "PngWriter.h"

namespace numora::tools {

namespace {

// FT_Done_FreeType also destroys the faces still open in the library, so a face has to be closed
// first. bake() gets this by declaring the library pointer before the face pointer, as locals are
// destroyed in reverse order.
struct LibraryCloser {
    void operator()(FT_Library lib) const { FT_Done_FreeType(lib); }
};
struct FaceCloser {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using LibraryPtr = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryCloser>;
using FacePtr = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceCloser>;

// 26.6 fixed point has 64 units to a pixel: 1000 is 15.625 and gives 16. Halves round away from
// zero, so -96 (-1.5) gives -2.
int roundFixed(FT_Pos value26dot6) {
    return static_cast<int>(std::lround(static_cast<double>(value26dot6) / 64.0));
}

std::string ftError(const char* what, FT_Error code) {
    return std::string(what) + " failed (FreeType error " + std::to_string(code) + ")";
}

}  // namespace

std::vector<uint32_t> FontBaker::asciiCharset() {
    std::vector<uint32_t> chars;
    for (uint32_t c = 32; c <= 126; ++c) chars.push_back(c);
    return chars;
}

// Results of an earlier bake are dropped first. After a false return the glyphs may be incomplete
// or unplaced, so only `error` is of use. A character listed twice in the charset is baked twice.
bool FontBaker::bake(const Options& options, std::string& error) {
    options_ = options;
    glyphs_.clear();
    kernings_.clear();
    if (options.pixelSize <= 0 || options.charset.empty()) {
        error = "nothing to bake: pixel size and charset are required";
        return false;
    }

    FT_Library rawLib = nullptr;
    if (FT_Error e = FT_Init_FreeType(&rawLib)) {
        error = ftError("FT_Init_FreeType", e);
        return false;
    }
    LibraryPtr lib(rawLib);
    FT_Face rawFace = nullptr;
    if (FT_Error e = FT_New_Face(lib.get(), options.fontPath.c_str(), 0, &rawFace)) {
        error = ftError(("opening " + options.fontPath).c_str(), e);
        return false;
    }
    FacePtr face(rawFace);
    // Attached before the kerning check further down, since the metrics file can be what gives the
    // face its kerning.
    if (!options.metricsPath.empty()) {
        if (FT_Error e = FT_Attach_File(face.get(), options.metricsPath.c_str())) {
            error = ftError(("attaching " + options.metricsPath).c_str(), e);
            return false;
        }
    }
    // A width of 0 means the same as the height.
    if (FT_Error e = FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(options.pixelSize))) {
        error = ftError("FT_Set_Pixel_Sizes", e);
        return false;
    }

    // Unhinted outlines: at this size hinting only distorts shapes and rounds advances.
    const FT_Int32 loadFlags = FT_LOAD_RENDER | FT_LOAD_NO_HINTING;
    int centreTop = 0;
    int centreHeight = 0;
    bool haveCentre = false;
    for (uint32_t code : options.charset) {
        const FT_UInt index = FT_Get_Char_Index(face.get(), code);
        // Index 0 is the font's missing-glyph box; stopping here keeps that box out of the page.
        if (index == 0) {
            error = "the font has no glyph for character " + std::to_string(code);
            return false;
        }
        if (FT_Error e = FT_Load_Glyph(face.get(), index, loadFlags)) {
            error = ftError(("loading glyph " + std::to_string(code)).c_str(), e);
            return false;
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // A space has an empty bitmap and passes with zero width, keeping its advance. For the
        // others the row copy below relies on one byte per pixel, which the grey mode gives.
        if (bitmap.width > 0 && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
            error = "unexpected bitmap mode for character " + std::to_string(code);
            return false;
        }
        Glyph glyph;
        glyph.id = code;
        glyph.width = static_cast<int>(bitmap.width);
        glyph.height = static_cast<int>(bitmap.rows);
        glyph.xoffset = slot->bitmap_left;
        glyph.yoffset = -slot->bitmap_top;  // made relative to the line top once base is known
        glyph.xadvance = roundFixed(slot->advance.x);
        glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.height);
        for (int row = 0; row < glyph.height; ++row) {
            // Rows are `pitch` bytes apart, which can be more than the width, so they are copied
            // one by one into a tight array. The copy is needed because the next FT_Load_Glyph
            // reuses the slot's bitmap.
            const unsigned char* src = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
            std::copy(src, src + glyph.width,
                      glyph.coverage.begin() + static_cast<ptrdiff_t>(row) * glyph.width);
        }
        if (code == options.centreGlyph) {
            centreTop = slot->bitmap_top;
            centreHeight = glyph.height;
            haveCentre = true;
        }
        glyphs_.push_back(std::move(glyph));
    }

    // Line box: the centre glyph (a digit) sits in its middle, so a centred label shows its
    // number centred on whatever it labels.
    lineHeight_ = static_cast<int>(std::lround(options.lineHeightEm * options.pixelSize));
    if (haveCentre) {
        // Baseline distance from the line top. With a line height of 240 and a centre glyph 140
        // tall whose top is 140 above the baseline, base is 120 + 140 - 70 = 190. Its yoffset
        // becomes -140 + 190 = 50, leaving 50 pixels above and 50 below.
        base_ = static_cast<int>(std::lround(lineHeight_ / 2.0 + centreTop - centreHeight / 2.0));
    } else {
        // Without the centre glyph in the charset, the font's own ascender places the baseline.
        base_ = roundFixed(face->size->metrics.ascender);
    }
    for (Glyph& g : glyphs_) g.yoffset += base_;

    if (FT_HAS_KERNING(face.get())) {
        for (uint32_t first : options.charset) {
            const FT_UInt left = FT_Get_Char_Index(face.get(), first);
            for (uint32_t second : options.charset) {
                const FT_UInt right = FT_Get_Char_Index(face.get(), second);
                FT_Vector delta{0, 0};
                // Unfitted kerning is scaled to the pixel size but still in 26.6 units, so the
                // rounding happens here, once. Pairs under half a pixel (fewer than 32 units
                // either way) become 0 and are left out. Each ordered pair is asked for, as "AV"
                // and "VA" can differ.
                if (FT_Get_Kerning(face.get(), left, right, FT_KERNING_UNFITTED, &delta) != 0) continue;
                const int amount = roundFixed(delta.x);
                if (amount != 0) kernings_.push_back({first, second, amount});
            }
        }
    }

    std::vector<GlyphPacker::Box> boxes;
    // Boxes follow the order of glyphs_, and the packer sorts only indices, so box i still belongs
    // to glyph i when positions are copied back.
    for (const Glyph& g : glyphs_) boxes.push_back({g.width, g.height, 0, 0});
    GlyphPacker packer(options.pageWidth, options.spacing);
    pageHeight_ = packer.pack(boxes);
    if (pageHeight_ == 0) {
        error = "a glyph is wider than the page";
        return false;
    }
    pageWidth_ = options.pageWidth;
    for (size_t i = 0; i < glyphs_.size(); ++i) {
        glyphs_[i].x = boxes[i].x;
        glyphs_[i].y = boxes[i].y;
    }
    return true;
}

bool FontBaker::writePage(const std::string& path, std::string& error, int shrink) const {
    // White everywhere, coverage in alpha: the label colour multiplies the white.
    std::vector<uint8_t> alpha(static_cast<size_t>(pageWidth_) * pageHeight_, 0);
    for (const Glyph& g : glyphs_) {
        for (int row = 0; row < g.height; ++row) {
            for (int col = 0; col < g.width; ++col)
                alpha[static_cast<size_t>(g.y + row) * pageWidth_ + g.x + col] =
                    g.coverage[static_cast<size_t>(row) * g.width + col];
        }
    }
    // A smaller copy: the mean coverage of each shrink x shrink block (the colour is white
    // throughout, so averaging alpha alone is exact).
    shrink = std::max(1, shrink);
    // Rounded up so that no edge pixels are lost: a side of 1025 shrunk by 2 gives 513, the last
    // block covering a single source column.
    const int width = (pageWidth_ + shrink - 1) / shrink, height = (pageHeight_ + shrink - 1) / shrink;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 255);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int sum = 0, count = 0;
            for (int dy = 0; dy < shrink && y * shrink + dy < pageHeight_; ++dy) {
                for (int dx = 0; dx < shrink && x * shrink + dx < pageWidth_; ++dx, ++count)
                    sum += alpha[static_cast<size_t>(y * shrink + dy) * pageWidth_ + x * shrink + dx];
            }
            // Dividing by the pixels really inside the page keeps edge blocks from fading; count
            // is at least 1, since each block starts within the page. Half of count is added to
            // round to nearest: 255, 0, 0, 0 gives (255 + 2) / 4 = 64.
            pixels[(static_cast<size_t>(y) * width + x) * 4 + 3] =
                static_cast<uint8_t>((sum + count / 2) / count);
        }
    }
    return PngWriter::writeRgba(path, width, height, pixels, error);
}

bool FontBaker::writeScaledPage(const std::string& path, double zoom, std::string& error) const {
    // Written as a negated range so that NaN is refused too.
    if (!(zoom > 0.0 && zoom < 1.0)) {
        error = "a scaled page needs a zoom between 0 and 1";
        return false;
    }
    std::vector<float> alpha(static_cast<size_t>(pageWidth_) * pageHeight_, 0.0f);
    for (const Glyph& g : glyphs_) {
        for (int row = 0; row < g.height; ++row) {
            for (int col = 0; col < g.width; ++col)
                alpha[static_cast<size_t>(g.y + row) * pageWidth_ + g.x + col] =
                    g.coverage[static_cast<size_t>(row) * g.width + col];
        }
    }
    const int width = std::max(1, static_cast<int>(std::lround(pageWidth_ * zoom)));
    const int height = std::max(1, static_cast<int>(std::lround(pageHeight_ * zoom)));
    // Each target pixel's footprint in page pixels, with the share of each source pixel in it.
    auto spans = [](int source, int target) {
        std::vector<std::vector<std::pair<int, float>>> out(static_cast<size_t>(target));
        // Taken from the rounded target size, not from zoom, so the footprints cover the source
        // exactly. For 5 pixels onto 2 the step is 2.5: the first target takes shares 0.4, 0.4,
        // 0.2 of pixels 0 to 2, the second 0.2, 0.4, 0.4 of pixels 2 to 4.
        const double step = static_cast<double>(source) / target;
        for (int t = 0; t < target; ++t) {
            const double a = t * step, b = (t + 1) * step;
            // The s < source test guards the last span, whose end can land just past the source
            // through rounding.
            for (int s = static_cast<int>(a); s < source && s < b; ++s) {
                const double share = std::min<double>(b, s + 1) - std::max<double>(a, s);
                if (share > 0.0)
                    out[static_cast<size_t>(t)].emplace_back(s, static_cast<float>(share / step));
            }
        }
        return out;
    };
    const auto across = spans(pageWidth_, width), down = spans(pageHeight_, height);
    // Columns are averaged first, then rows, which equals weighting the whole rectangle at once.
    // The values between stay float so that rounding happens only at the end.
    std::vector<float> rows(static_cast<size_t>(width) * pageHeight_, 0.0f);
    for (int y = 0; y < pageHeight_; ++y) {
        for (int x = 0; x < width; ++x) {
            float sum = 0.0f;
            for (const auto& [s, w] : across[static_cast<size_t>(x)])
                sum += w * alpha[static_cast<size_t>(y) * pageWidth_ + s];
            rows[static_cast<size_t>(y) * width + x] = sum;
        }
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 255);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float sum = 0.0f;
            for (const auto& [s, w] : down[static_cast<size_t>(y)])
                sum += w * rows[static_cast<size_t>(s) * width + x];
            // The float shares may add up to slightly more than 1, so a full 255 is clamped before
            // the narrowing cast.
            pixels[(static_cast<size_t>(y) * width + x) * 4 + 3] =
                static_cast<uint8_t>(std::clamp(std::lround(sum), 0L, 255L));
        }
    }
    return PngWriter::writeRgba(path, width, height, pixels, error);
}

bool FontBaker::writeFnt(const std::string& path, const std::string& pageFile, std::string& error) const {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        error = "cannot write " + path;
        return false;
    }
    // Size and spacing come from the options bake() stored, so they match the page as packed.
    std::fprintf(file,
                 "info face=\"%s\" size=%d bold=1 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
                 "padding=0,0,0,0 spacing=%d,%d outline=0\n",
                 options_.faceName.c_str(), options_.pixelSize, options_.spacing, options_.spacing);
    std::fprintf(file,
                 "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0 alphaChnl=0 redChnl=4 "
                 "greenChnl=4 blueChnl=4\n",
                 lineHeight_, base_, pageWidth_, pageHeight_);
    std::fprintf(file, "page id=0 file=\"%s\"\n", pageFile.c_str());
    std::fprintf(file, "chars count=%zu\n", glyphs_.size());
    for (const Glyph& g : glyphs_) {
        std::fprintf(
            file,
            "char id=%u x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d page=0 chnl=15\n",
            g.id, g.x, g.y, g.width, g.height, g.xoffset, g.yoffset, g.xadvance);
    }
    std::fprintf(file, "kernings count=%zu\n", kernings_.size());
    for (const Kerning& k : kernings_) {
        std::fprintf(file, "kerning first=%u second=%u amount=%d\n", k.first, k.second, k.amount);
    }
    // Flushing first brings out errors of writes still in the buffer, such as a full disk, before
    // the result is decided.
    const bool ok = std::fflush(file) == 0 && std::ferror(file) == 0;
    std::fclose(file);
    if (!ok) error = "write error on " + path;
    return ok;
}

}  // namespace numora::tools
