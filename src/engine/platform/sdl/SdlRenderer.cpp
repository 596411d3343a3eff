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
}

SdlRenderer::SdlRenderer(SDL_Renderer* renderer) : renderer_(renderer) {
    // Untextured geometry blends with the draw blend mode; without it alpha would be written raw.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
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
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                       image.width, image.height);
    if (!t) {
        ENGINE_LOG(kTag, "cannot create a %dx%d texture: %s", image.width, image.height, SDL_GetError());
        return nullptr;
    }
    SDL_UpdateTexture(t, nullptr, image.pixels.data(), static_cast<int>(image.pitch()));
    // Straight alpha, as PNGs decode.
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    ++stats_.uploads;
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

void SdlRenderer::flush(SDL_Texture* texture, int clip) {
    if (batchQuads_ == 0) return;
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

void SdlRenderer::draw(const DrawList& list, float pixelsPerPoint, Color4B clearColor) {
    stats_ = Stats{};
    int width = 0, height = 0;
    outputSize(width, height);
    const float s = pixelsPerPoint;
    const float h = static_cast<float>(height);

    SDL_RenderSetClipRect(renderer_, nullptr);
    currentClip_ = -1;
    SDL_SetRenderDrawColor(renderer_, clearColor.r, clearColor.g, clearColor.b, clearColor.a);
    SDL_RenderClear(renderer_);

    // Clip rectangles to whole pixels, y flipped.
    clips_.clear();
    for (const Rect& r : list.clips) {
        int x0 = static_cast<int>(std::lround(r.getMinX() * s));
        int x1 = static_cast<int>(std::lround(r.getMaxX() * s));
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
        // Indices never change: two triangles a quad, corners 0-1-2 and 0-2-3.
        for (std::size_t q = 0; q < capacityQuads_; ++q) {
            int base = static_cast<int>(q * 4);
            int* idx = indices_ + q * 6;
            idx[0] = base;
            idx[1] = base + 1;
            idx[2] = base + 2;
            idx[3] = base;
            idx[4] = base + 2;
            idx[5] = base + 3;
        }
    }

    SDL_Texture* batchTexture = nullptr;
    const Texture* batchSource = nullptr;
    int batchClip = -1;
    batchQuads_ = 0;
    for (const DrawQuad& quad : list.quads) {
        if (quad.clip >= 0 && clips_[static_cast<std::size_t>(quad.clip)].w <= 0) continue;
        if (batchQuads_ > 0 && (quad.texture != batchSource || quad.clip != batchClip)) {
            flush(batchTexture, batchClip);
        }
        if (batchQuads_ == 0) {
            batchSource = quad.texture;
            batchTexture = quad.texture ? textureFor(quad.texture) : nullptr;
            batchClip = quad.clip;
        }
        // A texture that could not be uploaded draws nothing rather than a solid block.
        if (quad.texture && !batchTexture) continue;
        SDL_Vertex* v = vertices_ + batchQuads_ * 4;
        for (int i = 0; i < 4; ++i) {
            v[i].position.x = quad.corners[i].x * s;
            v[i].position.y = h - quad.corners[i].y * s;
            v[i].color = SDL_Color{quad.colors[i].r, quad.colors[i].g, quad.colors[i].b, quad.colors[i].a};
            v[i].tex_coord.x = quad.uv[i].x;
            v[i].tex_coord.y = quad.uv[i].y;
        }
        ++batchQuads_;
        ++stats_.quads;
    }
    flush(batchTexture, batchClip);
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
