#pragma once

#include "engine/audio/SoundEngine.h"

namespace engine {

// Plays nothing; keeps the effects volume so readers see what was set.
class SilentSoundEngine : public SoundEngine {
  public:
    EffectId playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) override;
    void stopEffect(EffectId id) override;
    void stopAllEffects() override;
    void setEffectsVolume(float volume) override;
    float getEffectsVolume() const override { return volume_; }

  private:
    float volume_ = 1.0f;
};

}  // namespace engine
