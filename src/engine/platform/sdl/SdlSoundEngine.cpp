#include "engine/platform/sdl/SdlSoundEngine.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <cstdio>
#include <string>

#if !defined(__EMSCRIPTEN__) && !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#define NUMORA_QUIET_AUDIO_OPEN 1
#endif

#include "engine/base/Log.h"
#include "engine/platform/sdl/SdlThreads.h"
#include "engine/storage/FileUtils.h"

namespace engine {

namespace {
constexpr const char* kTag = "audio";
constexpr int kFrequency = 44100;
constexpr int kOutputChannels = 2;
// Small buffer: about 12 ms at 44.1 kHz, so a tap's sound follows the tap closely.
constexpr int kBufferFrames = 512;

// The sound libraries below SDL (ALSA above all) print a screenful of their own to stderr when
// there is no device; the player gets one line of ours instead. Their words stay in the debug
// log's run (--verbose keeps stderr as it is).
class QuietStderr {
  public:
    QuietStderr() {
#ifdef NUMORA_QUIET_AUDIO_OPEN
        if (Log::isEnabled()) return;
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ < 0 || null < 0 || ::dup2(null, STDERR_FILENO) < 0) {
            if (saved_ >= 0) ::close(saved_);
            saved_ = -1;
        }
        if (null >= 0) ::close(null);
#endif
    }
    ~QuietStderr() {
#ifdef NUMORA_QUIET_AUDIO_OPEN
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
#endif
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};

void sayNoSound(const std::string& why) {
    Log::warnf(kTag, "no sound device (%s): the game plays without sound", why.c_str());
}

}  // namespace

SdlSoundEngine::SdlSoundEngine(int channels, Opening opening)
    : wantedChannels_(channels < 1 ? kDefaultChannels : channels) {
    if (opening == Opening::NOW) openDevice();
}

void SdlSoundEngine::openDevice() {
    if (tried_) return;
    tried_ = true;
    std::vector<std::string> waiting;
    waiting.swap(waiting_);
    // Before the mixer's thread and the first sound converter exist.
    prepareSdlForThreads();
    bool opened = false;
    std::string why;
    {
        QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            why = SDL_GetError();
        } else {
            ownsAudioSubsystem_ = true;
            opened = Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, kOutputChannels, kBufferFrames) == 0;
            if (!opened) why = Mix_GetError();
        }
    }
    if (!opened) {
        sayNoSound(why);
        if (ownsAudioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ownsAudioSubsystem_ = false;
        return;
    }
    Uint16 format = 0;
    if (Mix_QuerySpec(&frequency_, &format, &outputChannels_) == 0) {
        ENGINE_LOG(kTag, "audio device gave no format; sound effects are off");
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ownsAudioSubsystem_ = false;
        return;
    }
    format_ = format;
    channels_.resize(static_cast<std::size_t>(Mix_AllocateChannels(wantedChannels_)));
    open_ = !channels_.empty();
    // What was preloaded while it waited.
    std::string path;
    if (open_)
        for (const std::string& file : waiting) chunkFor(file, path);
}

SdlSoundEngine::~SdlSoundEngine() {
    if (open_) {
        Mix_HaltChannel(-1);
        for (auto& [key, chunk] : pitched_) Mix_FreeChunk(chunk);
        for (auto& [path, chunk] : decoded_) Mix_FreeChunk(chunk);
        Mix_CloseAudio();
    }
    if (ownsAudioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int SdlSoundEngine::pitchKey(float pitch) { return static_cast<int>(std::lround(pitch * 1000.0f)); }

int SdlSoundEngine::mixerVolume(float gain) const {
    return static_cast<int>(std::lround(gain * volume_ * MIX_MAX_VOLUME));
}

Mix_Chunk* SdlSoundEngine::chunkFor(const std::string& file, std::string& path) {
    if (failed_.count(file)) return nullptr;
    path = FileUtils::shared().fullPathForFilename(file);
    if (path.empty()) {
        ENGINE_WARN(kTag, "sound \"%s\" not found", file.c_str());
        failed_.insert(file);
        return nullptr;
    }
    auto found = decoded_.find(path);
    if (found != decoded_.end()) return found->second;
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) {
        ENGINE_WARN(kTag, "cannot decode sound \"%s\" (%s)", path.c_str(), Mix_GetError());
        failed_.insert(file);
        return nullptr;
    }
    decoded_.emplace(path, chunk);
    return chunk;
}

// Playing the samples as if they were recorded at pitch × the device rate and converting back to
// the device rate shifts the pitch (and the length) by that factor.
Mix_Chunk* SdlSoundEngine::pitchedChunk(const std::string& path, Mix_Chunk* source, float pitch) {
    auto key = std::make_pair(path, pitchKey(pitch));
    auto found = pitched_.find(key);
    if (found != pitched_.end()) return found->second;

    // One-shot conversion: the whole chunk in, exactly rate-scaled length out.
    int sourceRate = static_cast<int>(std::lround(frequency_ * pitch));
    Uint8 channels = static_cast<Uint8>(outputChannels_);
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, format_, channels, sourceRate, format_, channels, frequency_) < 0) {
        ENGINE_LOG(kTag, "cannot resample \"%s\" (%s)", path.c_str(), SDL_GetError());
        return nullptr;
    }
    cvt.len = static_cast<int>(source->alen);
    cvt.buf =
        static_cast<Uint8*>(SDL_malloc(static_cast<size_t>(cvt.len) * static_cast<size_t>(cvt.len_mult)));
    Mix_Chunk* chunk = static_cast<Mix_Chunk*>(SDL_malloc(sizeof(Mix_Chunk)));
    if (!cvt.buf || !chunk) {
        SDL_free(cvt.buf);
        SDL_free(chunk);
        ENGINE_LOG(kTag, "out of memory resampling \"%s\"", path.c_str());
        return nullptr;
    }
    SDL_memcpy(cvt.buf, source->abuf, source->alen);
    if (SDL_ConvertAudio(&cvt) != 0 || cvt.len_cvt <= 0) {
        ENGINE_LOG(kTag, "cannot resample \"%s\" at pitch %.3f", path.c_str(), static_cast<double>(pitch));
        SDL_free(cvt.buf);
        SDL_free(chunk);
        return nullptr;
    }
    // The work buffer is sized for the worst case; keep only what the conversion produced.
    Uint8* trimmed = static_cast<Uint8*>(SDL_realloc(cvt.buf, static_cast<size_t>(cvt.len_cvt)));
    // allocated = 1: Mix_FreeChunk releases the buffer with SDL_free.
    chunk->allocated = 1;
    chunk->abuf = trimmed ? trimmed : cvt.buf;
    chunk->alen = static_cast<Uint32>(cvt.len_cvt);
    chunk->volume = MIX_MAX_VOLUME;
    pitched_.emplace(key, chunk);
    return chunk;
}

SoundEngine::EffectId SdlSoundEngine::playEffect(const std::string& file, bool loop, float pitch, float pan,
                                                 float gain) {
    if (!tried_ && !loop && mixerVolume(clampGain(gain)) == 0) {
        preloadEffect(file);
        return 0;
    }
    openDevice();
    if (!open_) return 0;
    std::string path;
    Mix_Chunk* chunk = chunkFor(file, path);
    if (!chunk) return 0;
    pitch = clampPitch(pitch);
    pan = clampPan(pan);
    gain = clampGain(gain);
    if (pitchKey(pitch) != 1000) {
        // A failed resample still plays the sound, at its own pitch.
        if (Mix_Chunk* pitched = pitchedChunk(path, chunk, pitch)) {
            chunk = pitched;
        }
    }

    // Choose the channel first so its volume and panning are set before any sample is mixed.
    int channel = Mix_GroupAvailable(-1);
    if (channel < 0) {
        ENGINE_LOG(kTag, "all %zu sound channels busy; \"%s\" skipped", channels_.size(), file.c_str());
        return 0;
    }
    Mix_Volume(channel, mixerVolume(gain));
    // Balance, not constant power: the centre plays both sides at full level (255, 255 also
    // removes the panning effect from the channel), and each side fades towards its opposite.
    Uint8 left = static_cast<Uint8>(std::lround(255.0f * (pan > 0.0f ? 1.0f - pan : 1.0f)));
    Uint8 right = static_cast<Uint8>(std::lround(255.0f * (pan < 0.0f ? 1.0f + pan : 1.0f)));
    Mix_SetPanning(channel, left, right);
    if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) {
        ENGINE_LOG(kTag, "cannot play \"%s\" (%s)", file.c_str(), Mix_GetError());
        return 0;
    }
    ENGINE_LOG(kTag, "playing \"%s\" on channel %d", file.c_str(), channel);
    EffectId id = nextId_++;
    if (nextId_ == 0) nextId_ = 1;
    channels_[static_cast<std::size_t>(channel)] = Channel{id, gain};
    return id;
}

int SdlSoundEngine::channelOf(EffectId id) const {
    if (!open_ || id == 0) return -1;
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        // A channel that finished may have been reused; the id tells the two apart.
        if (channels_[i].id == id) return Mix_Playing(static_cast<int>(i)) ? static_cast<int>(i) : -1;
    }
    return -1;
}

void SdlSoundEngine::stopEffect(EffectId id) {
    int channel = channelOf(id);
    if (channel >= 0) Mix_HaltChannel(channel);
}

void SdlSoundEngine::stopAllEffects() {
    if (open_) Mix_HaltChannel(-1);
}

void SdlSoundEngine::setEffectsVolume(float volume) {
    volume_ = clampVolume(volume);
    if (!open_) return;
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        int channel = static_cast<int>(i);
        if (Mix_Playing(channel)) Mix_Volume(channel, mixerVolume(channels_[i].gain));
    }
}

void SdlSoundEngine::preloadEffect(const std::string& file) {
    if (!tried_) {
        waiting_.push_back(file);
        return;
    }
    std::string path;
    if (open_) chunkFor(file, path);
}

std::size_t SdlSoundEngine::cachedFrames(const std::string& file, float pitch) const {
    std::string path = FileUtils::shared().fullPathForFilename(file);
    Mix_Chunk* chunk = nullptr;
    pitch = clampPitch(pitch);
    if (pitchKey(pitch) == 1000) {
        auto found = decoded_.find(path);
        if (found != decoded_.end()) chunk = found->second;
    } else {
        auto found = pitched_.find(std::make_pair(path, pitchKey(pitch)));
        if (found != pitched_.end()) chunk = found->second;
    }
    if (!chunk) return 0;
    std::size_t frameBytes = static_cast<std::size_t>(SDL_AUDIO_BITSIZE(format_) / 8 * outputChannels_);
    return frameBytes ? chunk->alen / frameBytes : 0;
}

int SdlSoundEngine::effectMixerVolume(EffectId id) const {
    int channel = channelOf(id);
    return channel >= 0 ? Mix_Volume(channel, -1) : -1;
}

}  // namespace engine
