#include "engine/audio/SoundEngine.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/SilentSoundEngine.h"

namespace engine {

namespace {

std::unique_ptr<SoundEngine>& installed() {
    static std::unique_ptr<SoundEngine> engine = std::make_unique<SilentSoundEngine>();
    return engine;
}

float clampOr(float value, float low, float high, float fallback) {
    if (!std::isfinite(value)) return fallback;
    return std::clamp(value, low, high);
}

}  // namespace

SoundEngine& SoundEngine::shared() { return *installed(); }

SoundEngine& SoundEngine::install(std::unique_ptr<SoundEngine> engine) {
    if (!engine) engine = std::make_unique<SilentSoundEngine>();
    // Destroy the old engine before the new one takes over, so a device backend can reopen audio.
    installed().reset();
    installed() = std::move(engine);
    return *installed();
}

float SoundEngine::clampVolume(float volume) { return clampOr(volume, 0.0f, 1.0f, 1.0f); }
float SoundEngine::clampGain(float gain) { return clampOr(gain, 0.0f, 1.0f, 0.0f); }
float SoundEngine::clampPan(float pan) { return clampOr(pan, -1.0f, 1.0f, 0.0f); }
// Resampling cost and length grow with 1/pitch, so very low pitches are bounded.
float SoundEngine::clampPitch(float pitch) { return clampOr(pitch, 0.125f, 8.0f, 1.0f); }

}  // namespace engine
