#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/render/DrawList.h"
#include "engine/render/Image.h"
#include "engine/render/OverdrawCuller.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Vertex;

namespace engine {

class DrawList;
class Texture;

// Draws a DrawList with an SDL_Renderer: the one drawing path of the window and of the offscreen
// surface. Consecutive quads with the same texture, clip rectangle and blending go out as one
// SDL_RenderGeometry call (pictures packed in one atlas count as one texture). Textures are uploaded once per
// renderer, on first use.
class SdlRenderer {
  public:
    struct Stats {
        std::size_t quads = 0;
        std::size_t geometryCalls = 0;
        std::size_t uploads = 0;
        std::size_t culled = 0;  // quads that could not show, left out
    };

    // Borrows `renderer`; it must outlive this object.
    explicit SdlRenderer(SDL_Renderer* renderer);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Clears the output to `clearColor` and draws the list. World points map to output pixels by
    // `pixelsPerPoint`, with y flipped (points grow upwards, pixels downwards); point (0, 0) lands
    // `offset` pixels right of and above the output's bottom-left corner.
    void draw(const DrawList& list, float pixelsPerPoint, Color4B clearColor = Color4B(0, 0, 0, 255),
              Vec2 offset = Vec2());
    // The output as drawn so far, as opaque RGB rows top to bottom. False on failure.
    bool readPixels(Image& rgb) const;
    // Output size in pixels.
    void outputSize(int& width, int& height) const;

    SDL_Renderer* sdlRenderer() const { return renderer_; }
    const Stats& lastFrameStats() const { return stats_; }
    // Leaving out quads that cannot show is on by default; off draws every quad (tests compare).
    void setCullsOverdraw(bool culls) { cullsOverdraw_ = culls; }
    std::size_t uploadedTextureCount() const { return uploaded_.size() + foreign_.size(); }

  private:
    SDL_Texture* textureFor(const Texture* texture);
    SDL_Texture* upload(const Texture* texture);
    void flush(SDL_Texture* texture, int clip, bool opaque);
    static void releaseHandle(void* owner, void* handle, const Texture* texture);
    struct PixelRect;
    static const DrawQuad& untextured(const DrawQuad& quad, DrawQuad& out);
    static bool copiesExactly(const DrawQuad& quad, const SDL_Vertex* v, const Texture* texture,
                              const PixelRect* clip, int width, int height);

    SDL_Renderer* renderer_;
    std::uint32_t textureFormat_;
    bool software_ = false;
    DrawQuad flatQuad_;
    Stats stats_;
    OverdrawCuller culler_;
    std::vector<unsigned char> hidden_;
    bool cullsOverdraw_ = true;
    // Textures whose slot holds our copy.
    std::set<const Texture*> uploaded_;
    // Textures another renderer already holds in their slot: our copy lives here, and we keep
    // the texture alive until we are done with it.
    std::map<const Texture*, std::pair<RefPtr<Texture>, SDL_Texture*>> foreign_;
    // The batch being built.
    SDL_Vertex* vertices_ = nullptr;
    int* indices_ = nullptr;
    std::size_t batchQuads_ = 0;
    std::size_t capacityQuads_ = 0;
    // Clip rectangles of the current list, in pixels (x, y, w, h); w <= 0 means "draws nothing".
    struct PixelRect {
        int x, y, w, h;
    };
    std::vector<PixelRect> clips_;
    int currentClip_ = -2;
};

}  // namespace engine
