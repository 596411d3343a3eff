#include "engine/platform/sdl/SdlRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/render/DrawList.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

constexpr const char* kTag = "render";
// The most a picture's conversion to the renderer's pixel order holds at once.
constexpr int kConvertBandBytes = 64 * 1024;

bool wholeTexel(float uv, int size) {
    const float texel = uv * static_cast<float>(size);
    return std::fabs(texel - std::round(texel)) < 1e-3f;
}

}  // namespace

// Whether the software renderer's rectangle copy draws `quad` as its triangles would: an
// axis-aligned quad of one colour, upright (top-left corner at the top left), inside the output
// and its clip rectangle (the copy clips by shrinking the source rectangle, which a picture of
// a pixel or two cannot survive), reading whole texels (the copy reads an integer rectangle).
const DrawQuad& SdlRenderer::untextured(const DrawQuad& quad, DrawQuad& out) {
    out = quad;
    out.texture = nullptr;
    out.flat = false;
    out.blendsCorners = false;
    if (quad.blendsCorners) {
        for (int i = 0; i < 4; ++i) out.colors[i] = quad.cornerColors[i];
        return out;
    }
    auto times = [](uint8_t a, uint8_t b) { return static_cast<uint8_t>((a * b + 127) / 255); };
    for (Color4B& c : out.colors) {
        c = Color4B(times(c.r, quad.flatColor.r), times(c.g, quad.flatColor.g), times(c.b, quad.flatColor.b),
                    times(c.a, quad.flatColor.a));
    }
    return out;
}

bool SdlRenderer::copiesExactly(const DrawQuad& quad, const SDL_Vertex* v, const Texture* texture,
                                const PixelRect* clip, int width, int height) {
    if (v[0].position.x != v[3].position.x || v[1].position.x != v[2].position.x ||
        v[0].position.y != v[1].position.y || v[2].position.y != v[3].position.y)
        return false;
    const float left = std::round(v[3].position.x), top = std::round(v[3].position.y);
    const float right = std::round(v[1].position.x), bottom = std::round(v[1].position.y);
    if (!(left < right && top < bottom)) return false;
    if (left < 0.0f || top < 0.0f || right > static_cast<float>(width) || bottom > static_cast<float>(height))
        return false;
    if (clip &&
        (left < static_cast<float>(clip->x) || top < static_cast<float>(clip->y) ||
         right > static_cast<float>(clip->x + clip->w) || bottom > static_cast<float>(clip->y + clip->h)))
        return false;
    for (int i = 1; i < 4; ++i) {
        if (!(quad.colors[i] == quad.colors[0])) return false;
    }
    if (texture) {
        const int tw = texture->getPixelsWide(), th = texture->getPixelsHigh();
        if (quad.uv[3].x > quad.uv[1].x || quad.uv[3].y > quad.uv[1].y) return false;
        if (!wholeTexel(quad.uv[3].x, tw) || !wholeTexel(quad.uv[1].x, tw) || !wholeTexel(quad.uv[3].y, th) ||
            !wholeTexel(quad.uv[1].y, th))
            return false;
        if (quad.uv[0].x != quad.uv[3].x || quad.uv[2].x != quad.uv[1].x || quad.uv[0].y != quad.uv[1].y ||
            quad.uv[2].y != quad.uv[3].y)
            return false;
    }
    return true;
}

SdlRenderer::SdlRenderer(SDL_Renderer* renderer)
    : renderer_(renderer), textureFormat_(SDL_PIXELFORMAT_RGBA32) {
    // Untextured geometry blends with the draw blend mode; without it alpha would be written raw.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    // Textures in the renderer's own pixel order copy without a conversion per pixel (the
    // software renderer blits them; GL takes them as they are).
    // OpenGL ES (WebGL on the page) samples RGBA as well as ARGB (it swaps the channels in its
    // shader, not the upload), so there our own order is the renderer's and nothing is converted.
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        const bool gles2 = info.name && std::strcmp(info.name, "opengles2") == 0;
        bool takesRgba = false;
        for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
            if (info.texture_formats[i] == SDL_PIXELFORMAT_ARGB8888)
                textureFormat_ = SDL_PIXELFORMAT_ARGB8888;
            if (info.texture_formats[i] == SDL_PIXELFORMAT_RGBA32) takesRgba = true;
        }
        if (gles2 && takesRgba) textureFormat_ = SDL_PIXELFORMAT_RGBA32;
    }
}

SdlRenderer::~SdlRenderer() {
    for (const Texture* texture : uploaded_) {
        Texture::BackendHandle& slot = texture->backendHandle();
        SDL_DestroyTexture(static_cast<SDL_Texture*>(slot.handle));
        slot = Texture::BackendHandle{};
    }
    for (auto& [key, entry] : foreign_) SDL_DestroyTexture(entry.second);
    std::free(vertices_);
    std::free(indices_);
}

void SdlRenderer::releaseHandle(void* owner, void* handle, const Texture* texture) {
    auto* self = static_cast<SdlRenderer*>(owner);
    self->uploaded_.erase(texture);
    SDL_DestroyTexture(static_cast<SDL_Texture*>(handle));
}

SDL_Texture* SdlRenderer::upload(const Texture* texture) {
    const Image& image = texture->getImage();
    if (image.empty() || image.channels != 4) return nullptr;
    SDL_Texture* t =
        SDL_CreateTexture(renderer_, textureFormat_, SDL_TEXTUREACCESS_STATIC, image.width, image.height);
    if (!t) {
        ENGINE_LOG(kTag, "cannot create a %dx%d texture: %s", image.width, image.height, SDL_GetError());
        return nullptr;
    }
    if (textureFormat_ == SDL_PIXELFORMAT_RGBA32) {
        SDL_UpdateTexture(t, nullptr, image.pixels.data(), static_cast<int>(image.pitch()));
    } else {
        // Converted a band of rows at a time: a whole converted copy of a large picture (an atlas
        // sheet) would sit beside ours and the renderer's at the start's peak.
        const int pitch = static_cast<int>(image.pitch());
        const int band = std::max(1, std::min(image.height, kConvertBandBytes / pitch));
        std::vector<uint8_t> converted(static_cast<std::size_t>(band) * image.pitch());
        for (int y = 0; y < image.height; y += band) {
            const int rows = std::min(band, image.height - y);
            SDL_ConvertPixels(image.width, rows, SDL_PIXELFORMAT_RGBA32, image.pixelAt(0, y), pitch,
                              textureFormat_, converted.data(), pitch);
            const SDL_Rect area{0, y, image.width, rows};
            SDL_UpdateTexture(t, &area, converted.data(), pitch);
        }
    }
    // Straight alpha, as PNGs decode.
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    ++stats_.uploads;
    // The renderer has its own copy now; ours is made again should another renderer want it.
    texture->releasePixels();
    return t;
}

SDL_Texture* SdlRenderer::textureFor(const Texture* texture) {
    Texture::BackendHandle& slot = texture->backendHandle();
    if (slot.owner == this) return static_cast<SDL_Texture*>(slot.handle);
    if (!slot.handle) {
        SDL_Texture* t = upload(texture);
        if (!t) return nullptr;
        slot.owner = this;
        slot.handle = t;
        slot.release = &SdlRenderer::releaseHandle;
        uploaded_.insert(texture);
        return t;
    }
    auto it = foreign_.find(texture);
    if (it != foreign_.end()) return it->second.second;
    SDL_Texture* t = upload(texture);
    if (!t) return nullptr;
    foreign_.emplace(texture, std::make_pair(RefPtr<Texture>(const_cast<Texture*>(texture)), t));
    return t;
}

void SdlRenderer::outputSize(int& width, int& height) const {
    width = height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
}

void SdlRenderer::flush(SDL_Texture* texture, int clip, bool opaque) {
    if (batchQuads_ == 0) return;
    // Opaque pictures drawn at full opacity are copied, not blended.
    if (texture) SDL_SetTextureBlendMode(texture, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    if (clip != currentClip_) {
        if (clip < 0) {
            SDL_RenderSetClipRect(renderer_, nullptr);
        } else {
            const PixelRect& p = clips_[static_cast<std::size_t>(clip)];
            SDL_Rect r{p.x, p.y, p.w, p.h};
            SDL_RenderSetClipRect(renderer_, &r);
        }
        currentClip_ = clip;
    }
    SDL_RenderGeometry(renderer_, texture, vertices_, static_cast<int>(batchQuads_ * 4), indices_,
                       static_cast<int>(batchQuads_ * 6));
    ++stats_.geometryCalls;
    batchQuads_ = 0;
}

void SdlRenderer::draw(const DrawList& list, float pixelsPerPoint, Color4B clearColor, Vec2 offset) {
    stats_ = Stats{};
    int width = 0, height = 0;
    outputSize(width, height);
    const float s = pixelsPerPoint;
    // The pixel row of point y = 0, and the column of x = 0.
    const float h = static_cast<float>(height) - offset.y;
    const float ox = offset.x;

    SDL_RenderSetClipRect(renderer_, nullptr);
    currentClip_ = -1;
    // What cannot show is not drawn: filling pixels is most of a frame's cost on either renderer.
    if (cullsOverdraw_) {
        stats_.culled =
            culler_.cull(list, Rect(0.0f, 0.0f, static_cast<float>(width) / s, h / s), s, hidden_);
    } else {
        hidden_.assign(list.quads.size(), 0);
    }
    // An opaque background over the whole output leaves nothing of the clear to see.
    if (!cullsOverdraw_ || !culler_.coversOutput()) {
        SDL_SetRenderDrawColor(renderer_, clearColor.r, clearColor.g, clearColor.b, clearColor.a);
        SDL_RenderClear(renderer_);
    }

    // Clip rectangles to whole pixels, y flipped.
    clips_.clear();
    for (const Rect& r : list.clips) {
        int x0 = static_cast<int>(std::lround(ox + r.getMinX() * s));
        int x1 = static_cast<int>(std::lround(ox + r.getMaxX() * s));
        int y0 = static_cast<int>(std::lround(h - r.getMaxY() * s));
        int y1 = static_cast<int>(std::lround(h - r.getMinY() * s));
        clips_.push_back(PixelRect{x0, y0, r.empty() ? 0 : x1 - x0, r.empty() ? 0 : y1 - y0});
    }

    if (list.quads.size() > capacityQuads_) {
        capacityQuads_ = std::max(list.quads.size(), capacityQuads_ * 2);
        vertices_ =
            static_cast<SDL_Vertex*>(std::realloc(vertices_, capacityQuads_ * 4 * sizeof(SDL_Vertex)));
        indices_ = static_cast<int*>(std::realloc(indices_, capacityQuads_ * 6 * sizeof(int)));
        if (!vertices_ || !indices_) {
            ENGINE_LOG(kTag, "out of memory for %zu quads", list.quads.size());
            std::free(vertices_);
            std::free(indices_);
            vertices_ = nullptr;
            indices_ = nullptr;
            capacityQuads_ = 0;
            return;
        }
    }

    SDL_Texture* batchTexture = nullptr;
    const Texture* batchSource = nullptr;
    int batchClip = -1;
    bool batchOpaque = false;
    batchQuads_ = 0;
    auto clip = [this](int index) { return index < 0 ? nullptr : &clips_[static_cast<std::size_t>(index)]; };
    for (std::size_t n = 0; n < list.quads.size(); ++n) {
        const DrawQuad& listed = list.quads[n];
        if (hidden_[n]) continue;
        if (listed.clip >= 0 && clips_[static_cast<std::size_t>(listed.clip)].w <= 0) continue;
        // The software renderer fills a triangle several times faster than it samples one, so a
        // quad of one colour of texture (confetti from a white dot) is drawn as that colour; it
        // copies a picture faster than it blends colours across it, a GPU the other way round.
        const bool fill = software_ ? listed.flat : listed.blendsCorners;
        const DrawQuad& quad = fill ? untextured(listed, flatQuad_) : listed;
        const bool opaque = quad.texture && quad.texture->isOpaque() && quad.colors[0].a == 255 &&
                            quad.colors[1].a == 255 && quad.colors[2].a == 255 && quad.colors[3].a == 255;
        if (batchQuads_ > 0 &&
            (quad.texture != batchSource || quad.clip != batchClip || opaque != batchOpaque)) {
            flush(batchTexture, batchClip, batchOpaque);
        }
        if (batchQuads_ == 0) {
            batchSource = quad.texture;
            batchTexture = quad.texture ? textureFor(quad.texture) : nullptr;
            batchClip = quad.clip;
            batchOpaque = opaque;
        }
        // A texture that could not be uploaded draws nothing rather than a solid block.
        if (quad.texture && !batchTexture) continue;
        SDL_Vertex* v = vertices_ + batchQuads_ * 4;
        for (int i = 0; i < 4; ++i) {
            v[i].position.x = ox + quad.corners[i].x * s;
            v[i].position.y = h - quad.corners[i].y * s;
            v[i].color = SDL_Color{quad.colors[i].r, quad.colors[i].g, quad.colors[i].b, quad.colors[i].a};
            v[i].tex_coord.x = quad.uv[i].x;
            v[i].tex_coord.y = quad.uv[i].y;
        }
        int* idx = indices_ + batchQuads_ * 6;
        const int base = static_cast<int>(batchQuads_ * 4);
        if (software_ && copiesExactly(quad, v, batchSource, clip(quad.clip), width, height)) {
            // The software renderer copies a rectangle whose two triangles share the diagonal from
            // the top-left corner (3) to the bottom-right one (1), instead of rasterising them.
            // It cuts the edges down to whole pixels, where the triangles would cover every pixel
            // whose centre lies inside: rounding them first covers the same pixels either way.
            for (int i = 0; i < 4; ++i) {
                v[i].position.x = std::round(v[i].position.x);
                v[i].position.y = std::round(v[i].position.y);
            }
            const int order[6] = {3, 0, 1, 3, 1, 2};
            for (int i = 0; i < 6; ++i) idx[i] = base + order[i];
        } else {
            // Any other split keeps the software renderer on its triangle path.
            const int order[6] = {0, 1, 2, 0, 2, 3};
            for (int i = 0; i < 6; ++i) idx[i] = base + order[i];
        }
        ++batchQuads_;
        ++stats_.quads;
    }
    flush(batchTexture, batchClip, batchOpaque);
    SDL_RenderSetClipRect(renderer_, nullptr);
    currentClip_ = -1;
}

bool SdlRenderer::readPixels(Image& rgb) const {
    int width = 0, height = 0;
    outputSize(width, height);
    if (width <= 0 || height <= 0) return false;
    Image image;
    image.width = width;
    image.height = height;
    image.channels = 3;
    image.pixels.resize(image.pitch() * static_cast<std::size_t>(height));
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, image.pixels.data(),
                             static_cast<int>(image.pitch())) != 0) {
        ENGINE_LOG(kTag, "cannot read the frame back: %s", SDL_GetError());
        return false;
    }
    rgb = std::move(image);
    return true;
}

}  // namespace engine
