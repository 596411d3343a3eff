/*
 * Reads bitmap fonts from a line-based text format and answers lookups of glyphs, kerning pairs
 * and page images. getOrLoad() checks a process-wide cache first; on a miss it resolves the path,
 * and createFromText() builds a font whose parse() walks the text line by line with LineReader.
 * Parsing logs nothing: it records refused and damaged pages in the font, and getOrLoad(), which
 * knows the font's name, reports them. Page images are not read with the font; getPageTexture()
 * asks the shared texture cache for one when it is wanted.
 */
#include "engine/scene/BitmapFont.h"

#include <charconv>
#include <map>
#include <optional>
#include <set>

#include "engine/base/Log.h"
#include "engine/render/TextureCache.h"
#include "engine/storage/FileUtils.h"

namespace engine {

namespace {

constexpr const char* kTag = "font";

struct FontCache {
    std::map<std::string, RefPtr<BitmapFont>> fonts;  // by the name asked for
    std::set<std::string> reportedMissing;
};

// Built on the first call, then shared by getOrLoad() and purgeCache(). No lock guards it.
FontCache& cache() {
    static FontCache instance;
    return instance;
}

// Counting '\r' as space lets files with CRLF line ends parse like those with LF. '\n' is absent
// because parse() has already split on it.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// One line of the format: a tag followed by key=value pairs; a value may be quoted to hold spaces.
class LineReader {
  public:
    // Holds a view, and the tags, keys and values it hands out are views too, so the text must
    // outlive them.
    explicit LineReader(std::string_view line) : line_(line) {}

    // Must be called before next(), which would otherwise take the tag for a word without '=' and
    // skip it.
    std::string_view tag() {
        skipSpace();
        std::size_t start = pos_;
        while (pos_ < line_.size() && !isSpace(line_[pos_])) ++pos_;
        return line_.substr(start, pos_ - start);
    }

    // The next pair; false at the end of the line. A word without '=' is skipped.
    bool next(std::string_view& key, std::string_view& value) {
        while (true) {
            skipSpace();
            if (pos_ >= line_.size()) return false;
            std::size_t start = pos_;
            while (pos_ < line_.size() && !isSpace(line_[pos_]) && line_[pos_] != '=') ++pos_;
            key = line_.substr(start, pos_ - start);
            // Here pos_ stands on a space or at the end, so looping again moves on to the next
            // word.
            if (pos_ >= line_.size() || line_[pos_] != '=') continue;
            ++pos_;
            if (pos_ < line_.size() && line_[pos_] == '"') {
                ++pos_;
                std::size_t close = line_.find('"', pos_);
                if (close == std::string_view::npos) close = line_.size();  // unterminated: rest of line
                value = line_.substr(pos_, close - pos_);
                // Steps over the closing quote; an unterminated value has none, and pos_ must not
                // pass the end. For file="a b.png" id=0, the value is a b.png and the next call
                // gives id.
                pos_ = close < line_.size() ? close + 1 : close;
            } else {
                start = pos_;
                while (pos_ < line_.size() && !isSpace(line_[pos_])) ++pos_;
                value = line_.substr(start, pos_ - start);
            }
            // A pair such as =5 has its value consumed but is dropped, and the search goes on.
            if (!key.empty()) return true;
        }
    }

  private:
    void skipSpace() {
        while (pos_ < line_.size() && isSpace(line_[pos_])) ++pos_;
    }
    std::string_view line_;
    std::size_t pos_ = 0;
};

// A whole decimal number within [lo, hi]; anything else (trailing junk, overflow) is no value.
std::optional<long long> parseInt(std::string_view text, long long lo, long long hi) {
    long long v = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // from_chars takes a leading '-' but no '+', so the plus is stepped over here. A lone "+" then
    // leaves nothing to read and gives no value.
    if (begin != end && *begin == '+') ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, v);
    if (ec != std::errc() || ptr != end || begin == end) return std::nullopt;
    if (v < lo || v > hi) return std::nullopt;
    return v;
}

// Packs the pair into one ordered key: first 65 and second 86 give 65 * 2^32 + 86 = 279172874326,
// while 86 and 65 give another. The cast must come before the shift, as a 32-bit value cannot be
// shifted by 32.
uint64_t kerningKey(uint32_t first, uint32_t second) { return (static_cast<uint64_t>(first) << 32) | second; }

// A page file must lie in the font's own folder (or below it): a relative name with no ".." step.
// Anything else would let a font file load images from anywhere on the machine.
bool isInsideFontFolder(std::string_view file) {
    if (file.empty() || file.front() == '/' || file.find('\0') != std::string_view::npos) return false;
    std::size_t start = 0;
    // Compares whole steps between slashes, so "a/../b.png" is refused while "..b.png" passes.
    // With "a/", start ends equal to the size, where substr() still gives an empty step.
    while (start <= file.size()) {
        std::size_t end = file.find('/', start);
        if (end == std::string_view::npos) end = file.size();
        if (file.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

// [SECTION] Loading

BitmapFont* BitmapFont::getOrLoad(const std::string& fontFile) {
    FontCache& c = cache();
    auto it = c.fonts.find(fontFile);
    if (it != c.fonts.end()) return it->second.get();

    FileUtils& files = FileUtils::shared();
    std::string path = fontFile.empty() ? std::string() : files.fullPathForFilename(fontFile);
    BitmapFont* font = nullptr;
    if (!path.empty()) {
        std::size_t slash = path.find_last_of('/');
        // Keeps the trailing slash, so getPagePath() can simply join: "fonts/a.fnt" gives
        // "fonts/".
        std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        font = createFromText(files.getStringFromFile(path), folder);
    }
    if (!font) {
        // insert() reports true only for a new name, so a failing font is logged once, though each
        // later call tries to load it again.
        if (c.reportedMissing.insert(fontFile).second) {
            ENGINE_WARN(kTag, "cannot load font \"%s\"%s", fontFile.c_str(),
                        path.empty() ? " (not found)" : " (not a usable font)");
        }
        return nullptr;
    }
    for (const std::string& refused : font->refusedPages_) {
        ENGINE_WARN(kTag, "font \"%s\": page file \"%s\" is outside the font's folder; not loaded",
                    fontFile.c_str(), refused.c_str());
    }
    for (int line : font->damagedPageLines_) {
        ENGINE_WARN(kTag, "font \"%s\": the page on line %d has no usable id or file name; not loaded",
                    fontFile.c_str(), line);
    }
    // The map's reference keeps the font alive after this returns; the caller gets a plain
    // pointer.
    c.fonts[fontFile] = font;
    return font;
}

BitmapFont* BitmapFont::createFromText(std::string_view text, const std::string& pageFolder) {
    return createWith<BitmapFont>([&](BitmapFont& font) {
        font.pageFolder_ = pageFolder;
        return font.parse(text);
    });
}

// Forgets failures as well, so a name asked for again is read anew and, if it still fails, logged
// anew.
void BitmapFont::purgeCache() {
    cache().fonts.clear();
    cache().reportedMissing.clear();
}

// [SECTION] Parsing

bool BitmapFont::parse(std::string_view text) {
    constexpr long long kMax = kMaxCoordinate;
    std::size_t lineStart = 0;
    int lineNumber = 0;
    while (lineStart < text.size()) {
        ++lineNumber;
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = text.size();
        LineReader reader(text.substr(lineStart, lineEnd - lineStart));
        // Advanced before the line is handled, because the page branch leaves early with continue
        // and would otherwise read the same line forever.
        lineStart = lineEnd + 1;

        const std::string_view tag = reader.tag();
        std::string_view key, value;
        if (tag == "common") {
            while (reader.next(key, value)) {
                if (key == "lineHeight") {
                    // A value that does not parse or is out of range leaves the earlier one in
                    // place.
                    if (auto v = parseInt(value, 1, kMax)) lineHeight_ = static_cast<int>(*v);
                } else if (key == "base") {
                    if (auto v = parseInt(value, -kMax, kMax)) base_ = static_cast<int>(*v);
                }
            }
        } else if (tag == "page") {
            std::optional<long long> id;
            std::string file;
            while (reader.next(key, value)) {
                if (key == "id")
                    id = parseInt(value, 0, kMaxPages - 1);
                else if (key == "file")
                    file.assign(value);
            }
            if (!id || file.empty()) {
                // The cap bounds how many warnings one broken file can cause.
                if (damagedPageLines_.size() < kMaxPages) damagedPageLines_.push_back(lineNumber);
                continue;
            }
            if (!isInsideFontFolder(file)) {
                if (refusedPages_.size() < kMaxPages) refusedPages_.push_back(file);
                continue;
            }
            // Ids may come in any order: id 3 first makes four entries, and those never filled
            // stay empty, which getPagePath() treats as no page. The id's range limits the growth.
            if (pages_.size() <= static_cast<std::size_t>(*id))
                pages_.resize(static_cast<std::size_t>(*id) + 1);
            pages_[static_cast<std::size_t>(*id)] = file;
        } else if (tag == "char") {
            BitmapGlyph g;
            bool hasId = false, valid = true;
            while (reader.next(key, value)) {
                // One bad number marks the whole glyph invalid, so no half-read glyph is stored. A
                // field that is absent keeps the default of BitmapGlyph.
                auto field = [&](int& out, long long lo, long long hi) {
                    auto v = parseInt(value, lo, hi);
                    if (v)
                        out = static_cast<int>(*v);
                    else
                        valid = false;
                };
                if (key == "id") {
                    auto v = parseInt(value, 0, kMaxCodePoint);
                    if (v) g.id = static_cast<uint32_t>(*v);
                    hasId = v.has_value();
                } else if (key == "x")
                    field(g.x, 0, kMax);
                else if (key == "y")
                    field(g.y, 0, kMax);
                else if (key == "width")
                    field(g.width, 0, kMax);
                else if (key == "height")
                    field(g.height, 0, kMax);
                else if (key == "xoffset")
                    field(g.xOffset, -kMax, kMax);
                else if (key == "yoffset")
                    field(g.yOffset, -kMax, kMax);
                else if (key == "xadvance")
                    field(g.xAdvance, -kMax, kMax);
                else if (key == "page")
                    field(g.page, 0, kMaxPages - 1);
            }
            // A repeated id replaces the earlier glyph.
            if (hasId && valid) glyphs_[g.id] = g;
        } else if (tag == "kerning") {
            std::optional<long long> first, second, amount;
            while (reader.next(key, value)) {
                if (key == "first")
                    first = parseInt(value, 0, kMaxCodePoint);
                else if (key == "second")
                    second = parseInt(value, 0, kMaxCodePoint);
                else if (key == "amount")
                    amount = parseInt(value, -kMax, kMax);
            }
            // Zero amounts need no entry, since getKerning() gives 0 for a pair it does not find.
            if (first && second && amount && *amount != 0) {
                kernings_[kerningKey(static_cast<uint32_t>(*first), static_cast<uint32_t>(*second))] =
                    static_cast<int>(*amount);
            }
        }
        // info, chars, kernings and unknown lines carry nothing we use; counts are never trusted.
    }
    // A font may lack glyphs, pages or kernings and still load; only the line height decides.
    return lineHeight_ > 0;
}

// [SECTION] Queries

std::string BitmapFont::getPagePath(int page) const {
    if (page < 0 || static_cast<std::size_t>(page) >= pages_.size() || pages_[page].empty())
        return std::string();
    return pageFolder_ + pages_[page];
}

// The result points into the font's own table, so it must not be used after the font is gone.
const BitmapGlyph* BitmapFont::findGlyph(uint32_t codePoint) const {
    auto it = glyphs_.find(codePoint);
    return it == glyphs_.end() ? nullptr : &it->second;
}

int BitmapFont::getKerning(uint32_t first, uint32_t second) const {
    auto it = kernings_.find(kerningKey(first, second));
    return it == kernings_.end() ? 0 : it->second;
}

// Null for a page without a path, and also when the texture cache cannot load the image.
Texture* BitmapFont::getPageTexture(int page) const {
    std::string path = getPagePath(page);
    if (path.empty()) return nullptr;
    // The cache keeps (and, for a new output size, remakes) the texture.
    return TextureCache::shared().addImage(path);
}

}  // namespace engine
