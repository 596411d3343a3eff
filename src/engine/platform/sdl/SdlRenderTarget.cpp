#include "engine/platform/sdl/SdlRenderTarget.h"

#include <SDL.h>

#include "engine/render/ImageCodec.h"

namespace engine {

SdlRenderTarget::SdlRenderTarget(SDL_Renderer* renderer, Mode mode)
    : renderer_(renderer), mode_(mode), captures_(ImageCodec::shared()) {}

bool SdlRenderTarget::wantsFrame() const {
    return mode_ == Mode::EVERY_FRAME || drawRequested_ || captures_.hasRequests();
}

int SdlRenderTarget::outputPixelWidth() const {
    int width = 0, height = 0;
    renderer_.outputSize(width, height);
    return width;
}

int SdlRenderTarget::outputPixelHeight() const {
    int width = 0, height = 0;
    renderer_.outputSize(width, height);
    return height;
}

void SdlRenderTarget::drawFrame(const DrawList& list) {
    const bool asked = drawRequested_ || captures_.hasRequests();
    drawRequested_ = false;
    int width = 0, height = 0;
    if (mode_ == Mode::EVERY_FRAME) {
        renderer_.outputSize(width, height);
        // Nothing moved: the window still shows this very picture, so drawing it again is waste.
        if (!asked && shown_.matches(list, pixelsPerPoint(), clearColor_, width, height)) {
            ++unchangedFrames_;
            return;
        }
    }
    renderer_.draw(list, pixelsPerPoint(), clearColor_, outputOffset());
    ++drawnFrames_;
    // Read back before presenting: after a present the back buffer's content is undefined.
    captures_.frameDrawn([this](Image& rgb) { return renderer_.readPixels(rgb); });
    if (mode_ == Mode::EVERY_FRAME) {
        SDL_RenderPresent(renderer_.sdlRenderer());
        ++presentedFrames_;
        shown_.take(list, pixelsPerPoint(), clearColor_, width, height);
    } else {
        // The surface is read directly (pixel tests): queued drawing must have landed in it.
        SDL_RenderFlush(renderer_.sdlRenderer());
    }
}

void SdlRenderTarget::requestCapture(const std::string& path, CaptureCallback callback) {
    captures_.request(path, std::move(callback));
}

void SdlRenderTarget::finishPendingCaptures() { captures_.finishCompleted(); }

}  // namespace engine
