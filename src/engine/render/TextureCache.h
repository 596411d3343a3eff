#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/render/Texture.h"

namespace engine {

// Loads each image file once, shrinks it once to the output's pixels per point, and keeps it.
// The director tells it the content scale (file pixels per point) and the output's pixels per
// point; it never asks anyone.
class TextureCache {
  public:
    static TextureCache& shared();

    // The texture for an asset name (or path), loading it on first use. A missing or undecodable
    // file gives null and one log line. The cache keeps the texture; callers retain what they keep.
    Texture* addImage(const std::string& file);
    // Loads the files now and packs them into one atlas, so quads drawn from any of them batch
    // together (confetti of several pictures, a tile made of a face, an overlay and a number).
    // addImage() of one of these names then gives its region. A file that is missing is logged
    // and left out; one too large for an atlas is loaded on its own. Returns the atlas (kept by
    // the cache), or null when nothing could be packed.
    Texture* addAtlas(const std::vector<std::string>& files);
    // Loads the files now that are not loaded yet, several at a time (a screen's pictures before
    // its first frame). Missing files are logged, as by addImage().
    void preload(const std::vector<std::string>& files);
    // Loads the files as preload() does, but leaves each picture's decoding to its first use
    // (drawn, or asked what its pixels tell) whatever decodesOnFirstUse() says: pictures of screens
    // that come later hold no memory until they are shown.
    void preloadOnFirstUse(const std::vector<std::string>& files);
    // Starts decoding the files on a worker for an output of `pixelsPerPoint` at `contentScale`,
    // before that output exists (while a window and its GPU context are made). A later preload,
    // addImage or addAtlas for that same output takes the pictures from it instead of decoding
    // them; for another output they are dropped. One at a time: a new one replaces the last.
    void prefetch(const std::vector<std::string>& files, float contentScale, float pixelsPerPoint);
    // Waits until the worker is done; what it decoded is kept for the output it was for.
    void finishPrefetch();
    // Waits for the worker, and drops what it decoded (the image codec is about to go).
    void cancelPrefetch();
    // The cached texture, or null; never loads.
    Texture* getTextureForKey(const std::string& file) const;
    void removeAllTextures();
    std::size_t getTextureCount() const { return textures_.size(); }
    // Files decoded so far (tests check that nothing is decoded twice).
    std::size_t getDecodeCount() const { return decodeCount_; }

    // Whether preload() and addImage() leave a picture's decoding to its first use (drawn, or
    // asked what its pixels tell), its size read from the file's header: a start then decodes
    // only what its first screen draws. Where there are no threads to decode on while the output
    // is made (the page), the default; else pictures are decoded as they are loaded.
    void setDecodesOnFirstUse(bool on) { decodesOnFirstUse_ = on; }
    bool decodesOnFirstUse() const { return decodesOnFirstUse_; }

    // Set by the director. Textures loaded under other values are made again on next use.
    void setOutputScale(float contentScale, float pixelsPerPoint);
    float getContentScale() const { return contentScale_; }
    float getPixelsPerPoint() const { return pixelsPerPoint_; }
    // The output pixels per point textures are shrunk to (what the director set).
    static float targetPixelsPerPoint() { return shared().getPixelsPerPoint(); }

    // Gap kept around each picture of an atlas, filled with the picture's edge pixels, so that
    // filtering at a region's border never reaches its neighbour.
    static constexpr int kAtlasGutter = 2;
    // Largest atlas side; pictures that do not fit are loaded on their own.
    static constexpr int kMaxAtlasSide = 4096;

  private:
    TextureCache();
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;
    // Threads that decode at once.
    static constexpr std::size_t kLoadThreads = 4;

    struct Loaded {
        std::string file, path;
        Image image;
        int originalWidth = 0, originalHeight = 0;
        bool ok = false;
        bool reused = false;  // copied from the cache, not decoded
        int x = 0, y = 0;     // place in an atlas
        Size original() const {
            return Size(static_cast<float>(originalWidth), static_cast<float>(originalHeight));
        }
    };
    struct Prefetch;
    bool isCurrent(const Texture* texture) const;
    // preload(), decoding now or on first use.
    void load(const std::vector<std::string>& files, bool onFirstUse);
    // Decodes and shrinks the files (each once), several side by side; logs those that fail.
    std::vector<Loaded> loadAll(const std::vector<std::string>& files);
    // Decodes the entries not reused or done yet, several side by side. `onWorker`: the caller is
    // a thread of its own that ends after (the codec frees what it kept for it).
    static void decodeAll(std::vector<Loaded>& loaded, float factor, bool onWorker);
    // Moves what the prefetch decoded for this output into the matching entries.
    void takePrefetched(std::vector<Loaded>& loaded);

    std::map<std::string, RefPtr<Texture>> textures_;  // by asset name as asked
    std::map<std::string, std::size_t> atlasOf_;       // asset name -> index into atlasFiles_
    std::vector<std::vector<std::string>> atlasFiles_;
    std::set<std::string> reportedMissing_;
    std::size_t decodeCount_ = 0;
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    bool decodesOnFirstUse_ = true;
#else
    bool decodesOnFirstUse_ = false;
#endif
    std::unique_ptr<Prefetch> prefetch_;
    float contentScale_ = 1.0f;
    float pixelsPerPoint_ = 1.0f;
};

}  // namespace engine
