#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/audio/SoundEngine.h"

namespace numora {

// A sound engine in front of the real one: passes everything on and tells a listener of every
// effect started (recordings and replays fingerprint the sounds of a run, in the window and
// headless alike).
class SoundTap : public engine::SoundEngine {
  public:
    using Listener = std::function<void(const std::string& file, float gain)>;
    // Null `inner`: a silent engine.
    explicit SoundTap(std::unique_ptr<engine::SoundEngine> inner);
    void setListener(Listener listener) { listener_ = std::move(listener); }

    EffectId playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) override;
    void stopEffect(EffectId id) override { inner_->stopEffect(id); }
    void stopAllEffects() override { inner_->stopAllEffects(); }
    void setEffectsVolume(float volume) override { inner_->setEffectsVolume(volume); }
    float getEffectsVolume() const override { return inner_->getEffectsVolume(); }
    void preloadEffect(const std::string& file) override { inner_->preloadEffect(file); }

  private:
    std::unique_ptr<engine::SoundEngine> inner_;
    Listener listener_;
};

}  // namespace numora
