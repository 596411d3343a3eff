#include "engine/platform/sdl/SdlThreads.h"

#include <SDL.h>

namespace engine {

void prepareSdlForThreads() {
    // Any feature query runs the detection to its end; later queries only read the result.
    static const bool done = [] {
        (void)SDL_HasSSE2();
        (void)SDL_GetCPUCount();
        return true;
    }();
    (void)done;
}

}  // namespace engine
