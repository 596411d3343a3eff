#include "engine/platform/sdl/SdlImageCodec.h"

#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/platform/sdl/SdlThreads.h"
#include "engine/storage/FileUtils.h"

namespace engine {

SdlImageCodec::SdlImageCodec() { prepareSdlForThreads(); }

namespace {

constexpr const char* kTag = "image";
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t bigEndian32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// An SDL stream that appends whatever is written to a byte vector.
size_t appendToVector(SDL_RWops* context, const void* data, size_t size, size_t count) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(context->hidden.unknown.data1);
    const auto* begin = static_cast<const uint8_t*>(data);
    bytes->insert(bytes->end(), begin, begin + size * count);
    return count;
}

Sint64 noSize(SDL_RWops*) { return -1; }
Sint64 noSeek(SDL_RWops*, Sint64, int) { return -1; }
size_t noRead(SDL_RWops*, void*, size_t, size_t) { return 0; }

int closeVectorStream(SDL_RWops* context) {
    SDL_FreeRW(context);
    return 0;
}

// Writes to something that is not a regular file (a device, a pipe) in place.
bool writeInPlace(const std::string& content, const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return false;
    const char* p = content.data();
    size_t left = content.size();
    bool ok = true;
    while (left > 0 && ok) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return (::close(fd) == 0) && ok;
}

}  // namespace

bool SdlImageCodec::readPngSize(const uint8_t* bytes, std::size_t size, uint32_t& width, uint32_t& height) {
    // Signature (8 bytes), then the IHDR chunk: length (4), "IHDR" (4), width (4), height (4).
    if (size < 24 || std::memcmp(bytes, kPngSignature, sizeof kPngSignature) != 0) return false;
    if (std::memcmp(bytes + 12, "IHDR", 4) != 0) return false;
    width = bigEndian32(bytes + 16);
    height = bigEndian32(bytes + 20);
    return true;
}

bool SdlImageCodec::decode(const std::string& path, Image& out) {
    // The whole file is read once, so what is decoded is exactly what the header check saw.
    std::string bytes;
    if (FileUtils::shared().readFile(path, bytes) != FileUtils::ReadStatus::OK) return false;
    uint32_t width = 0, height = 0;
    if (!readPngSize(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), width, height)) {
        ENGINE_LOG(kTag, "%s is not a PNG image; not loaded", path.c_str());
        return false;
    }
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) {
        ENGINE_LOG(kTag, "%s declares %u x %u pixels, more than %u on a side; not loaded", path.c_str(),
                   width, height, kMaxImageSide);
        return false;
    }

    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return false;
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!stream) return false;
    SDL_Surface* loaded = IMG_LoadTyped_RW(stream, 1, "PNG");
    bytes = std::string();  // the file's bytes are not needed past the decode
    if (!loaded) return false;
    Image image;
    image.width = loaded->w;
    image.height = loaded->h;
    image.channels = 4;
    image.pixels.resize(image.pitch() * static_cast<std::size_t>(image.height));
    // Straight into our buffer in one known byte order (R, G, B, A), whatever the file held: no
    // second full-size copy, which matters while several large pictures decode at once.
    SDL_Surface* into =
        SDL_CreateRGBSurfaceWithFormatFrom(image.pixels.data(), image.width, image.height, 32,
                                           static_cast<int>(image.pitch()), SDL_PIXELFORMAT_RGBA32);
    bool ok = false;
    if (into) {
        SDL_SetSurfaceBlendMode(loaded, SDL_BLENDMODE_NONE);  // copy alpha as it is, not blended
        ok = SDL_BlitSurface(loaded, nullptr, into, nullptr) == 0;
        SDL_FreeSurface(into);
    }
    SDL_FreeSurface(loaded);
    if (!ok || image.empty()) return false;
    out = std::move(image);
    return true;
}

bool SdlImageCodec::encodePng(const Image& image, const std::string& path) {
    if (image.empty() || (image.channels != 3 && image.channels != 4)) return false;
    Uint32 format = image.channels == 3 ? SDL_PIXELFORMAT_RGB24 : SDL_PIXELFORMAT_RGBA32;
    // The surface only borrows the pixels; nothing is copied.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.pixels.data()),
                                                              image.width, image.height, image.channels * 8,
                                                              static_cast<int>(image.pitch()), format);
    if (!surface) return false;
    std::vector<uint8_t> png;
    SDL_RWops* stream = SDL_AllocRW();
    if (!stream) {
        SDL_FreeSurface(surface);
        return false;
    }
    stream->type = SDL_RWOPS_UNKNOWN;
    stream->size = noSize;
    stream->seek = noSeek;
    stream->read = noRead;
    stream->write = appendToVector;
    stream->close = closeVectorStream;
    stream->hidden.unknown.data1 = &png;
    bool encoded = IMG_SavePNG_RW(surface, stream, 1) == 0 && !png.empty();
    SDL_FreeSurface(surface);
    if (!encoded) return false;

    std::string content(png.begin(), png.end());
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return writeInPlace(content, path);
    return FileUtils::shared().writeStringAtomically(content, path);
}

// SDL keeps per-thread data (the error message) that only its own threads free on exit.
void SdlImageCodec::releaseThreadState() { SDL_TLSCleanup(); }

}  // namespace engine
