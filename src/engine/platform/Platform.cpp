/*
 * Drives a whole run, pacing between frames and skipping end() when begin() fails.
 */
#include "engine/platform/Platform.h"

namespace engine {

int Platform::run(Application& app) {
    if (int status = begin(app); status != 0) return status;
    while (runFrame()) waitForNextFrame();
    end();
    return 0;
}

}  // namespace engine
