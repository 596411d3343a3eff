#include "drive/SoundTap.h"

#include "engine/audio/SilentSoundEngine.h"

namespace numora {

SoundTap::SoundTap(std::unique_ptr<engine::SoundEngine> inner)
    : inner_(inner ? std::move(inner) : std::make_unique<engine::SilentSoundEngine>()) {}

SoundTap::EffectId SoundTap::playEffect(const std::string& file, bool loop, float pitch, float pan,
                                        float gain) {
    // The effects volume is part of what is heard: a muted effect counts as silent.
    if (listener_) listener_(file, clampGain(gain) * inner_->getEffectsVolume());
    return inner_->playEffect(file, loop, pitch, pan, gain);
}

}  // namespace numora
