#pragma once

#include <memory>
#include <string>

namespace engine {

// Plays short sound effects. File names are asset names, looked up through FileUtils.
//
// The effects volume scales every effect, including those already playing, so setting it to 0
// mutes a looped effect too. An effect's loudness is its gain times the effects volume.
class SoundEngine {
  public:
    using EffectId = unsigned;

    virtual ~SoundEngine() = default;

    // Starts an effect and returns its id, or 0 when nothing plays. pitch 1 is the recorded
    // speed, 2 an octave up; pan -1 is full left, 0 centre, 1 full right; gain 0..1. A gain of 0
    // still plays (silently), which is how effects are decoded ahead of their first use.
    virtual EffectId playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) = 0;
    // Stops one effect; ids that already ended or were never given are ignored.
    virtual void stopEffect(EffectId id) = 0;
    virtual void stopAllEffects() = 0;

    // 0..1; values outside are clamped.
    virtual void setEffectsVolume(float volume) = 0;
    virtual float getEffectsVolume() const = 0;

    // Decodes a file without playing it. Optional: by default it does nothing.
    virtual void preloadEffect(const std::string& file) { (void)file; }

    // The installed engine. Until one is installed this is a silent engine, so code that plays
    // sounds runs the same with no audio at all.
    static SoundEngine& shared();
    // Replaces the installed engine (the old one is destroyed); null installs a silent engine.
    // Returns the engine now installed.
    static SoundEngine& install(std::unique_ptr<SoundEngine> engine);

  protected:
    // Shared clamping so every backend reads values the same way: non-finite values fall back
    // to the neutral value.
    static float clampVolume(float volume);
    static float clampGain(float gain);
    static float clampPan(float pan);
    static float clampPitch(float pitch);
};

}  // namespace engine
