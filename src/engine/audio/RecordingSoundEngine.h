#pragma once

#include <string>
#include <vector>

#include "engine/audio/SoundEngine.h"

namespace engine {

// Keeps every call, in order, without opening an audio device. Tests read it to see what was
// played, in which order, with which values.
class RecordingSoundEngine : public SoundEngine {
  public:
    enum class Kind { Play, Stop, StopAll, SetVolume, Preload };

    struct Record {
        Kind kind = Kind::Play;
        std::string file;  // Play, Preload: the name as asked, not resolved
        bool loop = false;
        // Play: pitch, pan and gain as they play, clamped the way every engine clamps them.
        float pitch = 1.0f;
        float pan = 0.0f;
        float gain = 1.0f;
        // SetVolume: the value asked for. Play: the effects volume in force when it started.
        float volume = 1.0f;
        // Play: the id handed out. Stop: the id asked to stop.
        EffectId id = 0;
    };

    EffectId playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) override;
    void stopEffect(EffectId id) override;
    void stopAllEffects() override;
    void setEffectsVolume(float volume) override;
    float getEffectsVolume() const override { return volume_; }
    void preloadEffect(const std::string& file) override;

    const std::vector<Record>& records() const { return records_; }
    // Only the Play records, in order.
    std::vector<Record> plays() const;
    // Forgets the records; the effects volume and the id counter stay.
    void clear() { records_.clear(); }

  private:
    std::vector<Record> records_;
    float volume_ = 1.0f;
    EffectId nextId_ = 1;
};

}  // namespace engine
