/*
 * Accepts the sound calls without producing audio: playing yields id 0, stopping does nothing, and
 * the clamped volume is kept.
 */
#include "engine/audio/SilentSoundEngine.h"

namespace engine {

SoundEngine::EffectId SilentSoundEngine::playEffect(const std::string&, bool, float, float, float) {
    return 0;
}
void SilentSoundEngine::stopEffect(EffectId) {}
void SilentSoundEngine::stopAllEffects() {}
void SilentSoundEngine::setEffectsVolume(float volume) { volume_ = clampVolume(volume); }

}  // namespace engine
