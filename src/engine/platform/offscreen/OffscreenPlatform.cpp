/*
 * Runs the shared director against a software renderer that draws into a surface in memory. The
 * constructor builds surface, renderer and target in that order, each resting on the one before,
 * so teardown and resize() release them in reverse. begin() resets the run state and launches the
 * application, then runFrame() steps the director. Single pixels are read straight from the
 * surface, a whole picture through the target's renderer.
 */
#include "engine/platform/offscreen/OffscreenPlatform.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>

#include "engine/base/Log.h"
#include "engine/platform/sdl/SdlImageCodec.h"
#include "engine/platform/sdl/SdlRenderTarget.h"
#include "engine/platform/sdl/SdlThreads.h"
#include "engine/render/ImageCodec.h"
#include "engine/scene/Application.h"
#include "engine/scene/Director.h"
#include "engine/scene/View.h"

namespace engine {

namespace {
constexpr const char* kTag = "offscreen";
}

OffscreenPlatform::OffscreenPlatform(int width, int height, const std::string& viewName)
    : width_(width > 0 ? width : kDefaultWidth), height_(height > 0 ? height : kDefaultHeight) {
    prepareSdlForThreads();
    // A software renderer on a plain surface needs no video subsystem at all.
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
    // Returning here leaves target_ null, which isReady() reports and the other methods check.
    if (!renderer_) {
        ENGINE_LOG(kTag, "cannot make a %dx%d offscreen renderer: %s", width_, height_, SDL_GetError());
        return;
    }
    // Images are read with SDL2_image unless the caller installed a codec of its own.
    if (!ImageCodec::isInstalled()) {
        ImageCodec::install(std::make_unique<SdlImageCodec>());
        // Remembered so that the destructor removes only a codec installed here.
        installedCodec_ = true;
    }
    target_ = std::make_unique<SdlRenderTarget>(renderer_, SdlRenderTarget::Mode::ON_DEMAND);
    Director& director = Director::shared();
    director.setView(View::create(viewName, Size(static_cast<float>(width_), static_cast<float>(height_))));
    director.setRenderTarget(target_.get());
}

OffscreenPlatform::~OffscreenPlatform() {
    Director& director = Director::shared();
    // The director may have been given another target since; that one is left in place.
    if (target_ && director.getRenderTarget() == target_.get()) director.setRenderTarget(nullptr);
    target_.reset();
    // After the target: its capture queue used the codec.
    if (installedCodec_) ImageCodec::install(nullptr);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

bool OffscreenPlatform::resize(int width, int height) {
    if (!target_ || width <= 0 || height <= 0) return false;
    // The new pair is built before the old is touched, so a failure leaves the current output
    // working.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!renderer) {
        ENGINE_LOG(kTag, "cannot make a %dx%d offscreen renderer: %s", width, height, SDL_GetError());
        if (surface) SDL_FreeSurface(surface);
        return false;
    }
    // Captures asked of the old target finish first: their callbacks belong to it.
    waitForCaptures();
    Director& director = Director::shared();
    auto target = std::make_unique<SdlRenderTarget>(renderer, SdlRenderTarget::Mode::ON_DEMAND);
    // The director is switched first, because the assignment below destroys the old target and
    // would leave it a dangling pointer.
    director.setRenderTarget(target.get());
    target_ = std::move(target);
    // Only now is the old renderer free of its target; its surface goes after it.
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
    surface_ = surface;
    renderer_ = renderer;
    width_ = width;
    height_ = height;
    if (View* view = director.getView())
        view->setFrameSize(Size(static_cast<float>(width), static_cast<float>(height)));
    director.outputResized();
    return true;
}

bool OffscreenPlatform::launch(Application& app) {
    app.initContextAttributes();
    return app.applicationDidFinishLaunching();
}

int OffscreenPlatform::begin(Application& app) {
    // Cleared so that a platform stopped by quit() can begin another run.
    quitRequested_ = false;
    frame_ = 0;
    if (!isReady()) {
        std::fprintf(stderr, "numora: cannot create the offscreen surface\n");
        return 1;
    }
    if (!launch(app)) {
        std::fprintf(stderr, "numora: the game failed to start\n");
        return 1;
    }
    return 0;
}

bool OffscreenPlatform::runFrame() {
    Director::shared().stepFrame();
    // Counted before the hook, which therefore sees 1 on the first frame. A quit() made inside the
    // hook takes effect in this frame's result.
    ++frame_;
    if (afterFrame_) afterFrame_(frame_);
    return !quitRequested_;
}

void OffscreenPlatform::renderNow() {
    if (!target_) return;
    target_->drawFrame(Director::shared().buildDrawList());
}

Color4B OffscreenPlatform::readPixel(int x, int y) const {
    // Alpha 0 marks a miss, since pixels actually read come back with alpha 255.
    if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return Color4B(0, 0, 0, 0);
    SDL_LockSurface(surface_);
    // The pitch is in bytes, so the row is found on a byte pointer before indexing 32-bit pixels.
    const auto* row =
        static_cast<const uint8_t*>(surface_->pixels) + static_cast<std::size_t>(y) * surface_->pitch;
    Uint32 value = reinterpret_cast<const Uint32*>(row)[x];
    SDL_UnlockSurface(surface_);
    Uint8 r, g, b;
    SDL_GetRGB(value, surface_->format, &r, &g, &b);
    return Color4B(r, g, b, 255);
}

Color4B OffscreenPlatform::readPixelAtPoint(Vec2 point) const {
    float s = target_ ? target_->pixelsPerPoint() : 1.0f;
    const Vec2 offset = target_ ? target_->outputOffset() : Vec2();
    // Rounding down, not towards zero, sends -0.5 to -1, which readPixel() rejects instead of
    // reading column 0.
    int x = static_cast<int>(std::floor(offset.x + point.x * s));
    // Flips y: with height 960, no offset and scale 1, a point at y 10 reads row 950.
    int y = static_cast<int>(std::floor(height_ - offset.y - point.y * s));
    return readPixel(x, y);
}

Image OffscreenPlatform::readImage() const {
    Image image;
    if (target_) target_->renderer().readPixels(image);
    return image;
}

void OffscreenPlatform::waitForCaptures() {
    if (target_) target_->waitForCaptures();
}

void OffscreenPlatform::finishCaptures() {
    // Encoding has to be over before the pending captures can be finished.
    waitForCaptures();
    if (target_) target_->finishPendingCaptures();
}

}  // namespace engine
