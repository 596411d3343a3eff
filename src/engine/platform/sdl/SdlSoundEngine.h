#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/SoundEngine.h"

struct Mix_Chunk;

namespace engine {

// Sound effects through SDL2_mixer. Each file is decoded once (and once more per pitch it is
// played at); effects mix on a fixed set of channels. Without an audio device it stays silent
// after one log line, and every call is still safe.
class SdlSoundEngine : public SoundEngine {
  public:
    // Enough channels that a burst of merge and landing sounds never cuts one another off.
    static constexpr int kDefaultChannels = 32;

    // When the audio device opens: at once, or at the first sound to be heard (or openDevice()).
    // Opening it can take a sound server a tenth of a second: a window's first picture need not
    // wait for that. Until then a preload, or a play that nobody would hear (no gain, not
    // looped), only notes the file, decoded once the device is open.
    enum class Opening { NOW, ON_FIRST_USE };
    // The frame after which a window opens a device left for later: half a second in, the first
    // picture is up, and so is its repaint once the window is mapped (SDL opening the device
    // blocks the thread that draws).
    static constexpr long kOpenAfterFrames = 30;

    explicit SdlSoundEngine(int channels = kDefaultChannels, Opening opening = Opening::NOW);
    ~SdlSoundEngine() override;
    SdlSoundEngine(const SdlSoundEngine&) = delete;
    SdlSoundEngine& operator=(const SdlSoundEngine&) = delete;

    EffectId playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) override;
    void stopEffect(EffectId id) override;
    void stopAllEffects() override;
    void setEffectsVolume(float volume) override;
    float getEffectsVolume() const override { return volume_; }
    void preloadEffect(const std::string& file) override;

    // Opens the audio device unless that was tried already (one log line when there is none).
    void openDevice();
    // True when the audio device is open; false means every play is silent (or, opened on first
    // use, that nothing has opened it yet).
    bool isOpen() const { return open_; }
    // Decoded files, and resampled copies at pitches other than 1.
    std::size_t decodedCount() const { return decoded_.size(); }
    std::size_t pitchedCount() const { return pitched_.size(); }
    // Sample frames of the cached chunk for (file, pitch); 0 when it is not cached.
    std::size_t cachedFrames(const std::string& file, float pitch) const;
    // Mixer volume (0..128) of a playing effect, or -1 when that effect is not playing.
    int effectMixerVolume(EffectId id) const;

  private:
    struct Channel {
        EffectId id = 0;
        float gain = 0.0f;
    };

    // The decoded chunk for an asset name (and its resolved path), or null after one log line.
    Mix_Chunk* chunkFor(const std::string& file, std::string& path);
    Mix_Chunk* pitchedChunk(const std::string& path, Mix_Chunk* source, float pitch);
    int channelOf(EffectId id) const;
    int mixerVolume(float gain) const;
    static int pitchKey(float pitch);

    bool open_ = false;
    bool tried_ = false;  // openDevice() ran
    int wantedChannels_ = kDefaultChannels;
    bool ownsAudioSubsystem_ = false;
    int frequency_ = 0;
    unsigned short format_ = 0;
    int outputChannels_ = 0;
    float volume_ = 1.0f;
    EffectId nextId_ = 1;
    std::vector<Channel> channels_;
    std::map<std::string, Mix_Chunk*> decoded_;                  // by resolved path
    std::map<std::pair<std::string, int>, Mix_Chunk*> pitched_;  // by (resolved path, pitch key)
    std::set<std::string> failed_;                               // names already reported missing
    std::vector<std::string> waiting_;                           // preloaded before the device was opened
};

}  // namespace engine
