#include "engine/render/TextureCache.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <filesystem>
#include <numeric>
#include <system_error>
#include <thread>

#include "engine/base/Log.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/ImageResampler.h"
#include "engine/storage/FileUtils.h"

namespace engine {

namespace {

constexpr const char* kTag = "texture";

int nextPowerOfTwo(int n) {
    int p = 1;
    while (p < n) p *= 2;
    return p;
}

// Copies `image` into `atlas` at (x, y) and repeats its edge pixels `gutter` pixels outwards.
void blitWithGutter(const Image& image, Image& atlas, int x, int y, int gutter) {
    const std::size_t pitch = atlas.pitch();
    for (int row = -gutter; row < image.height + gutter; ++row) {
        const int sy = std::clamp(row, 0, image.height - 1);
        uint8_t* out = atlas.pixels.data() + static_cast<std::size_t>(y + row) * pitch +
                       static_cast<std::size_t>(x - gutter) * 4;
        const uint8_t* in = image.pixelAt(0, sy);
        for (int c = 0; c < gutter; ++c, out += 4) std::memcpy(out, in, 4);
        std::memcpy(out, in, image.pitch());
        out += image.pitch();
        const uint8_t* last = image.pixelAt(image.width - 1, sy);
        for (int c = 0; c < gutter; ++c, out += 4) std::memcpy(out, last, 4);
    }
}

}  // namespace

TextureCache& TextureCache::shared() {
    static TextureCache cache;
    return cache;
}

void TextureCache::setOutputScale(float contentScale, float pixelsPerPoint) {
    contentScale_ = contentScale > 0.0f ? contentScale : 1.0f;
    pixelsPerPoint_ = pixelsPerPoint > 0.0f ? pixelsPerPoint : 1.0f;
}

bool TextureCache::isCurrent(const Texture* texture) const {
    return std::fabs(texture->getPixelsPerPoint() - pixelsPerPoint_) < 1e-4f &&
           std::fabs(texture->getContentScale() - contentScale_) < 1e-4f;
}

Texture* TextureCache::getTextureForKey(const std::string& file) const {
    auto it = textures_.find(file);
    return it == textures_.end() ? nullptr : it->second.get();
}

namespace {

// The width and height a PNG file's header gives, without decoding it.
bool pngSize(const std::string& path, int& width, int& height) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char header[24];
    const bool read = std::fread(header, 1, sizeof header, f) == sizeof header;
    std::fclose(f);
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!read || std::memcmp(header, kSignature, 8) != 0 || std::memcmp(header + 12, "IHDR", 4) != 0)
        return false;
    auto be32 = [&](int at) {
        return (static_cast<uint32_t>(header[at]) << 24) | (static_cast<uint32_t>(header[at + 1]) << 16) |
               (static_cast<uint32_t>(header[at + 2]) << 8) | header[at + 3];
    };
    const uint32_t w = be32(16), h = be32(20);
    if (w == 0 || h == 0 || w > 1u << 20 || h > 1u << 20) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Copies of every picture the build renders beside it, each in a folder of its own, at the
// densities our outputs use (a 405-pixel window, 540, a phone's 720 and 1080 across). Smallest
// first.
struct DensityCopy {
    const char* folder;
    float zoom;  // of the file's size
};
constexpr DensityCopy kDensityCopies[] = {{"x0.25", 0.25f}, {"x0.35", 0.35f}, {"half", 0.5f}, {"x0.7", 0.7f}};
// A copy at most this much larger (or this little smaller) than the output wants is used as it
// is: the renderer's filtering absorbs the difference, and the start resamples nothing.
constexpr float kLargestAsIs = 1.15f;
constexpr float kSmallestAsIs = 0.9f;

// The picture's nearest copy for `factor` of its size: the smallest not much smaller than that,
// taken as it is when near enough, else shrunk to it (fewer pixels to shrink than the file has).
// Each copy must be the file's size times its zoom, to a pixel. False: use the file.
bool decodeDensityCopy(const std::string& path, float factor, Image& image, int& width, int& height) {
    if (factor >= 1.0f) return false;
    const std::filesystem::path file(path);
    int fullWidth = 0, fullHeight = 0;
    bool fullRead = false;
    for (const DensityCopy& copy : kDensityCopies) {
        if (copy.zoom < factor * kSmallestAsIs) continue;
        const std::filesystem::path scaled = file.parent_path() / copy.folder / file.filename();
        std::error_code ec;
        if (!std::filesystem::is_regular_file(scaled, ec)) continue;
        if (!fullRead && !pngSize(path, fullWidth, fullHeight)) return false;
        fullRead = true;
        int copyWidth = 0, copyHeight = 0;
        if (!pngSize(scaled.string(), copyWidth, copyHeight)) continue;
        if (std::abs(copyWidth - fullWidth * copy.zoom) > 1.0f ||
            std::abs(copyHeight - fullHeight * copy.zoom) > 1.0f)
            continue;
        const int w = std::max(1, static_cast<int>(std::lround(fullWidth * factor)));
        const int h = std::max(1, static_cast<int>(std::lround(fullHeight * factor)));
        // Not enough pixels for the output: a larger copy, or the file.
        if (copyWidth < w * kSmallestAsIs - 1.0f || copyHeight < h * kSmallestAsIs - 1.0f) continue;
        Image decoded;
        if (!ImageCodec::shared().decode(scaled.string(), decoded) || decoded.width != copyWidth ||
            decoded.height != copyHeight)
            continue;
        width = fullWidth;
        height = fullHeight;
        const bool asIs = copyWidth <= w * kLargestAsIs + 1.0f && copyHeight <= h * kLargestAsIs + 1.0f;
        image = asIs ? std::move(decoded)
                     : ImageResampler::resizeArea(decoded, std::min(w, copyWidth), std::min(h, copyHeight));
        return true;
    }
    return false;
}

// Decodes a file and shrinks it to `factor` of its size (never enlarges); `width` and `height`
// are the file's. Safe on any thread.
bool decodeAndShrink(const std::string& path, float factor, Image& image, int& width, int& height) {
    if (factor < 1.0f && decodeDensityCopy(path, factor, image, width, height)) return true;
    if (!ImageCodec::shared().decode(path, image)) return false;
    width = image.width;
    height = image.height;
    // Only ever shrink: drawing a small picture larger is the renderer's job, and costs no memory.
    if (factor < 1.0f) {
        int w = std::max(1, static_cast<int>(std::lround(image.width * factor)));
        int h = std::max(1, static_cast<int>(std::lround(image.height * factor)));
        if (w != image.width || h != image.height) image = ImageResampler::resizeArea(image, w, h);
    }
    return true;
}

// The sizes decodeAndShrink() would give, from the files' headers alone: `pixelWidth` and
// `pixelHeight` the decoded picture's, `width` and `height` the file's.
bool plannedSizes(const std::string& path, float factor, int& pixelWidth, int& pixelHeight, int& width,
                  int& height) {
    if (!pngSize(path, width, height)) return false;
    const int w = std::max(1, static_cast<int>(std::lround(width * factor)));
    const int h = std::max(1, static_cast<int>(std::lround(height * factor)));
    if (factor < 1.0f) {
        const std::filesystem::path file(path);
        for (const DensityCopy& copy : kDensityCopies) {
            if (copy.zoom < factor * kSmallestAsIs) continue;
            const std::filesystem::path scaled = file.parent_path() / copy.folder / file.filename();
            std::error_code ec;
            if (!std::filesystem::is_regular_file(scaled, ec)) continue;
            int copyWidth = 0, copyHeight = 0;
            if (!pngSize(scaled.string(), copyWidth, copyHeight)) continue;
            if (std::abs(copyWidth - width * copy.zoom) > 1.0f ||
                std::abs(copyHeight - height * copy.zoom) > 1.0f)
                continue;
            if (copyWidth < w * kSmallestAsIs - 1.0f || copyHeight < h * kSmallestAsIs - 1.0f) continue;
            const bool asIs = copyWidth <= w * kLargestAsIs + 1.0f && copyHeight <= h * kLargestAsIs + 1.0f;
            pixelWidth = asIs ? copyWidth : std::min(w, copyWidth);
            pixelHeight = asIs ? copyHeight : std::min(h, copyHeight);
            return true;
        }
    }
    pixelWidth = factor < 1.0f ? w : width;
    pixelHeight = factor < 1.0f ? h : height;
    return true;
}

// Decodes the file again as it was for a texture, when its pixels were let go.
Texture::PixelSource fileSource(const std::string& path, float factor) {
    return [path, factor](Image& image) {
        int width = 0, height = 0;
        return decodeAndShrink(path, factor, image, width, height);
    };
}

}  // namespace

void TextureCache::decodeAll(std::vector<Loaded>& loaded, float factor, bool onWorker) {
    // Several files decode side by side: a screen's pictures then cost about the slowest of them,
    // not their sum (a font page alone is most of a start).
    // The largest files first: the last one a worker starts is then a small one, and the batch
    // ends close to when its slowest picture does.
    std::vector<std::size_t> order(loaded.size());
    std::vector<std::uintmax_t> bytes(loaded.size(), 0);
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        order[i] = i;
        std::error_code ec;
        if (!loaded[i].reused && !loaded[i].path.empty())
            bytes[i] = std::filesystem::file_size(loaded[i].path, ec);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return bytes[a] > bytes[b]; });
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t n = next++; n < loaded.size(); n = next++) {
            Loaded& l = loaded[order[n]];
            if (l.reused || l.ok) continue;
            l.ok = !l.path.empty() &&
                   decodeAndShrink(l.path, factor, l.image, l.originalWidth, l.originalHeight);
        }
    };
    const std::size_t pending = static_cast<std::size_t>(
        std::count_if(loaded.begin(), loaded.end(), [](const Loaded& l) { return !l.reused && !l.ok; }));
    if (pending == 0) return;
    const std::size_t threads =
        std::min<std::size_t>({pending, std::max(1u, std::thread::hardware_concurrency()), kLoadThreads});
    std::vector<std::thread> workers;
    for (std::size_t t = 1; t < threads; ++t) {
        workers.emplace_back([&] {
            work();
            ImageCodec::shared().releaseThreadState();
        });
    }
    work();
    if (onWorker) ImageCodec::shared().releaseThreadState();
    for (std::thread& worker : workers) worker.join();
#ifdef __GLIBC__
    // The workers' heaps keep what the full-size pictures took; hand it back now, not never.
    if (!workers.empty()) malloc_trim(0);
#endif
}

std::vector<TextureCache::Loaded> TextureCache::loadAll(const std::vector<std::string>& files) {
    std::vector<Loaded> loaded;
    for (const std::string& file : files) {
        if (std::any_of(loaded.begin(), loaded.end(), [&](const Loaded& l) { return l.file == file; }))
            continue;
        Loaded entry;
        entry.file = file;
        // Already loaded on its own for this output (preloaded, then packed): copied, not decoded.
        const Texture* cached = getTextureForKey(file);
        if (cached && isCurrent(cached) && !cached->isAtlasRegion() && cached->hasPixels()) {
            entry.path = cached->getPath();
            // The atlas's region takes its name: its pixels are handed over, not copied (made
            // again from the file should something that still holds it draw it).
            entry.image = cached->takePixels();
            entry.originalWidth = static_cast<int>(cached->getOriginalPixelSize().width);
            entry.originalHeight = static_cast<int>(cached->getOriginalPixelSize().height);
            entry.ok = entry.reused = true;
        } else {
            entry.path = file.empty() ? std::string() : FileUtils::shared().fullPathForFilename(file);
        }
        loaded.push_back(std::move(entry));
    }
    takePrefetched(loaded);
    decodeAll(loaded, pixelsPerPoint_ / contentScale_, false);

    for (Loaded& l : loaded) {
        if (l.reused) continue;
        if (!l.ok) {
            if (reportedMissing_.insert(l.file).second) {
                ENGINE_WARN(kTag, "cannot load image \"%s\"%s", l.file.c_str(),
                            l.path.empty() ? " (not found)" : "");
            }
            continue;
        }
        ++decodeCount_;
    }
    return loaded;
}

// [SECTION] Decoding ahead

struct TextureCache::Prefetch {
    float contentScale = 1.0f;
    float pixelsPerPoint = 1.0f;
    std::vector<Loaded> entries;
    std::thread thread;
    ~Prefetch() {
        if (thread.joinable()) thread.join();
    }
};

void TextureCache::prefetch(const std::vector<std::string>& files, float contentScale, float pixelsPerPoint) {
    cancelPrefetch();
    if (contentScale <= 0.0f || pixelsPerPoint <= 0.0f) return;
    auto job = std::make_unique<Prefetch>();
    job->contentScale = contentScale;
    job->pixelsPerPoint = pixelsPerPoint;
    for (const std::string& file : files) {
        if (file.empty() || std::any_of(job->entries.begin(), job->entries.end(),
                                        [&](const Loaded& l) { return l.file == file; }))
            continue;
        // Paths are found here, on the caller's thread: the worker touches no shared state but
        // the codec.
        Loaded entry;
        entry.file = file;
        entry.path = FileUtils::shared().fullPathForFilename(file);
        if (!entry.path.empty()) job->entries.push_back(std::move(entry));
    }
    if (job->entries.empty()) return;
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // No threads in this build: the launch decodes them, as without a prefetch.
    return;
#else
    const float factor = pixelsPerPoint / contentScale;
    Prefetch* raw = job.get();
    try {
        job->thread = std::thread([raw, factor] { decodeAll(raw->entries, factor, true); });
    } catch (const std::system_error&) {
        return;  // no thread to be had: the launch decodes them
    }
    prefetch_ = std::move(job);
#endif
}

void TextureCache::finishPrefetch() {
    if (prefetch_ && prefetch_->thread.joinable()) prefetch_->thread.join();
}

void TextureCache::cancelPrefetch() { prefetch_.reset(); }

void TextureCache::takePrefetched(std::vector<Loaded>& loaded) {
    if (!prefetch_) return;
    finishPrefetch();
    // Decoded for another output than the one there is (the window came out another size): of
    // no use.
    if (std::fabs(prefetch_->pixelsPerPoint - pixelsPerPoint_) >= 1e-4f ||
        std::fabs(prefetch_->contentScale - contentScale_) >= 1e-4f) {
        prefetch_.reset();
        return;
    }
    for (Loaded& entry : loaded) {
        if (entry.reused || entry.ok) continue;
        auto it = std::find_if(prefetch_->entries.begin(), prefetch_->entries.end(), [&](const Loaded& l) {
            return l.ok && l.file == entry.file && l.path == entry.path;
        });
        if (it == prefetch_->entries.end()) continue;
        entry = std::move(*it);
        prefetch_->entries.erase(it);
    }
    if (std::none_of(prefetch_->entries.begin(), prefetch_->entries.end(),
                     [](const Loaded& l) { return l.ok; }))
        prefetch_.reset();
}

void TextureCache::preload(const std::vector<std::string>& files) { load(files, decodesOnFirstUse_); }

void TextureCache::preloadOnFirstUse(const std::vector<std::string>& files) { load(files, true); }

void TextureCache::load(const std::vector<std::string>& files, bool onFirstUse) {
    std::vector<std::string> wanted;
    std::set<std::size_t> staleAtlases;
    for (const std::string& file : files) {
        const Texture* cached = getTextureForKey(file);
        if (cached && isCurrent(cached)) continue;
        auto group = atlasOf_.find(file);
        if (group != atlasOf_.end())
            staleAtlases.insert(group->second);
        else
            wanted.push_back(file);
    }
    // An atlas made for another output size is made again, whole.
    for (std::size_t group : staleAtlases) addAtlas(std::vector<std::string>(atlasFiles_[group]));
    const float factor = pixelsPerPoint_ / contentScale_;
    if (onFirstUse) {
        // Sizes from the headers now, pixels when first wanted; a file without a readable header
        // is loaded (and reported) as before.
        std::vector<std::string> now;
        for (const std::string& file : wanted) {
            const std::string path =
                file.empty() ? std::string() : FileUtils::shared().fullPathForFilename(file);
            int pixelWidth = 0, pixelHeight = 0, width = 0, height = 0;
            if (path.empty() || !plannedSizes(path, factor, pixelWidth, pixelHeight, width, height)) {
                now.push_back(file);
                continue;
            }
            auto decode = fileSource(path, factor);
            textures_[file] = Texture::createOnFirstUse(
                pixelWidth, pixelHeight, Size(static_cast<float>(width), static_cast<float>(height)),
                pixelsPerPoint_, path, [this, decode, file, first = true](Image& image) mutable {
                    // The first decode is the load's; later ones make released pixels again.
                    const bool load = first;
                    first = false;
                    if (!decode(image)) {
                        if (load) ENGINE_WARN(kTag, "cannot load image \"%s\"", file.c_str());
                        return false;
                    }
                    if (load) ++decodeCount_;
                    return true;
                });
        }
        wanted.swap(now);
    }
    for (Loaded& l : loadAll(wanted)) {
        if (!l.ok) continue;
        Texture* texture = Texture::create(std::move(l.image), l.original(), pixelsPerPoint_, l.path);
        texture->setPixelSource(fileSource(l.path, factor));
        textures_[l.file] = texture;
    }
}

Texture* TextureCache::addImage(const std::string& file) {
    auto it = textures_.find(file);
    if (it != textures_.end() && isCurrent(it->second.get())) return it->second.get();
    // A texture made for another output size (a test switching views) is made again.
    preload({file});
    it = textures_.find(file);
    return it != textures_.end() && isCurrent(it->second.get()) ? it->second.get() : nullptr;
}

Texture* TextureCache::addAtlas(const std::vector<std::string>& files) {
    // The same files already packed for this output: that atlas, nothing decoded again (the next
    // start of the game in one process asks for it again).
    for (std::size_t k = 0; k < atlasFiles_.size(); ++k) {
        if (atlasFiles_[k] != files) continue;
        Texture* drawn = nullptr;
        bool current = true;
        for (const std::string& file : files) {
            const Texture* texture = getTextureForKey(file);
            auto group = atlasOf_.find(file);
            if (!texture || !isCurrent(texture)) {
                current = false;
                break;
            }
            if (group != atlasOf_.end() && group->second == k && texture->isAtlasRegion())
                drawn = texture->getAtlas();
        }
        if (current && drawn) return drawn;
    }
    // Files that fail now are no longer part of the atlas.
    for (const std::string& file : files) atlasOf_.erase(file);
    std::vector<Loaded> entries = loadAll(files);
    std::erase_if(entries, [](const Loaded& l) { return !l.ok; });

    // Shelf packing, tallest first, into the power-of-two sheet of fewest pixels that holds them.
    // Powers of two keep region edges exact in texture coordinates.
    const int g = kAtlasGutter;
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return entries[a].image.height > entries[b].image.height;
    });
    std::vector<std::size_t> packed;
    std::vector<std::size_t> alone;
    int widest = 0;
    for (std::size_t i : order) {
        const Image& image = entries[i].image;
        if (image.width + 2 * g > kMaxAtlasSide || image.height + 2 * g > kMaxAtlasSide) {
            alone.push_back(i);
            continue;
        }
        widest = std::max(widest, image.width + 2 * g);
        packed.push_back(i);
    }
    // Shelves of `sheetWidth`: each picture's place, and the height used.
    std::vector<std::size_t> placed;
    auto packInto = [&](int sheetWidth) {
        int x = 0, y = 0, shelf = 0;
        placed.clear();
        for (std::size_t i : packed) {
            Loaded& e = entries[i];
            const int w = e.image.width + 2 * g, h = e.image.height + 2 * g;
            if (x + w > sheetWidth) {
                y += shelf;
                x = 0;
                shelf = 0;
            }
            if (y + h > kMaxAtlasSide) break;
            e.x = x + g;
            e.y = y + g;
            x += w;
            shelf = std::max(shelf, h);
            placed.push_back(i);
        }
        return y + shelf;
    };
    // The width whose sheet (its height a power of two too) holds every picture in the fewest
    // pixels; the widest when none holds them all.
    int sheetWidth = kMaxAtlasSide;
    long long fewest = -1;
    for (int width = nextPowerOfTwo(std::max(widest, 1)); width <= kMaxAtlasSide; width *= 2) {
        const int height = packInto(width);
        if (placed.size() != packed.size()) continue;
        const long long pixels = static_cast<long long>(width) * nextPowerOfTwo(height);
        if (fewest < 0 || pixels < fewest) {
            fewest = pixels;
            sheetWidth = width;
        }
    }
    const int sheetHeight = packInto(sheetWidth);
    for (std::size_t i = placed.size(); i < packed.size(); ++i) alone.push_back(packed[i]);

    const float factor = pixelsPerPoint_ / contentScale_;
    for (std::size_t i : alone) {
        Loaded& e = entries[i];
        Texture* texture = Texture::create(std::move(e.image), e.original(), pixelsPerPoint_, e.path);
        texture->setPixelSource(fileSource(e.path, factor));
        textures_[e.file] = texture;
        atlasOf_.erase(e.file);
    }
    if (placed.empty()) return nullptr;

    Image sheet;
    sheet.width = sheetWidth;
    sheet.height = nextPowerOfTwo(sheetHeight);
    sheet.channels = 4;
    sheet.pixels.assign(sheet.pitch() * static_cast<std::size_t>(sheet.height), 0);
    for (std::size_t i : placed) {
        const Loaded& e = entries[i];
        blitWithGutter(e.image, sheet, e.x, e.y, g);
    }
    const Size sheetSize(static_cast<float>(sheet.width), static_cast<float>(sheet.height));
    // The sheet packed again from its files, each where it was, when its pixels were let go.
    struct Piece {
        std::string path;
        int x, y, width, height;
    };
    std::vector<Piece> pieces;
    for (std::size_t i : placed) {
        const Loaded& e = entries[i];
        pieces.push_back(Piece{e.path, e.x, e.y, e.image.width, e.image.height});
    }
    const int sheetWide = sheet.width, sheetHigh = sheet.height;
    Texture* atlas = Texture::create(std::move(sheet), sheetSize, pixelsPerPoint_);
    atlas->setPixelSource([pieces = std::move(pieces), factor, sheetWide, sheetHigh, g](Image& again) {
        again.width = sheetWide;
        again.height = sheetHigh;
        again.channels = 4;
        again.pixels.assign(again.pitch() * static_cast<std::size_t>(sheetHigh), 0);
        for (const Piece& piece : pieces) {
            Image image;
            int width = 0, height = 0;
            if (!decodeAndShrink(piece.path, factor, image, width, height) || image.width != piece.width ||
                image.height != piece.height)
                return false;
            blitWithGutter(image, again, piece.x, piece.y, g);
        }
        return true;
    });

    std::size_t groupIndex = atlasFiles_.size();
    std::vector<std::string> group;
    for (std::size_t i : placed) group.push_back(entries[i].file);
    // The same files asked for again (a new output size) reuse their group's slot.
    for (std::size_t k = 0; k < atlasFiles_.size(); ++k) {
        if (atlasFiles_[k] == files) groupIndex = k;
    }
    if (groupIndex == atlasFiles_.size()) atlasFiles_.push_back(files);
    for (std::size_t i : placed) {
        const Loaded& e = entries[i];
        textures_[e.file] =
            Texture::createRegion(atlas, e.x, e.y, e.image.width, e.image.height, e.original(), e.path);
        atlasOf_[e.file] = groupIndex;
    }
    return atlas;
}

TextureCache::TextureCache() = default;
TextureCache::~TextureCache() = default;

void TextureCache::removeAllTextures() {
    cancelPrefetch();
    textures_.clear();
    atlasOf_.clear();
    atlasFiles_.clear();
    reportedMissing_.clear();
}

}  // namespace engine
