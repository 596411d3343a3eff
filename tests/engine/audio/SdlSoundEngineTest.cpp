#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/platform/sdl/SdlSoundEngine.h"
#include "engine/storage/FileUtils.h"
#include "support/TempDir.h"

namespace {

using engine::SdlSoundEngine;

constexpr int kRate = 22050;
constexpr int kFrames = kRate / 2;  // half a second: still playing while a test looks at it

void putLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A 16-bit mono PCM WAV of a 440 Hz tone.
std::string toneWav() {
    std::string data;
    for (int i = 0; i < kFrames; ++i) {
        auto sample = static_cast<int16_t>(8000.0 * std::sin(2.0 * M_PI * 440.0 * i / kRate));
        putLe(data, static_cast<uint16_t>(sample), 2);
    }
    std::string wav = "RIFF";
    putLe(wav, static_cast<uint32_t>(36 + data.size()), 4);
    wav += "WAVEfmt ";
    putLe(wav, 16, 4);
    putLe(wav, 1, 2);  // PCM
    putLe(wav, 1, 2);  // mono
    putLe(wav, kRate, 4);
    putLe(wav, kRate * 2, 4);
    putLe(wav, 2, 2);
    putLe(wav, 16, 2);
    wav += "data";
    putLe(wav, static_cast<uint32_t>(data.size()), 4);
    return wav + data;
}

class SdlSoundEngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedPaths_ = engine::FileUtils::shared().getAssetSearchPaths();
        engine::FileUtils::shared().setAssetSearchPaths({dir_.path()});
        ASSERT_TRUE(engine::FileUtils::shared().writeStringToFile(toneWav(), dir_.path() + "tone.wav"));
        ASSERT_TRUE(engine::FileUtils::shared().writeStringToFile(toneWav(), dir_.path() + "other.wav"));
        ASSERT_TRUE(
            engine::FileUtils::shared().writeStringToFile("RIFF not a wave", dir_.path() + "bad.wav"));
        engine::Log::setSink(
            [this](const std::string&, const std::string& message) { log_.push_back(message); });
        useDriver("dummy");
    }
    void TearDown() override {
        engine::Log::setSink(nullptr);
        engine::FileUtils::shared().setAssetSearchPaths(savedPaths_);
        unsetenv("SDL_AUDIODRIVER");
    }
    // SDL reads the variable when the audio subsystem starts, which each engine does itself.
    static void useDriver(const char* name) { setenv("SDL_AUDIODRIVER", name, 1); }

    testsupport::TempDir dir_;
    std::vector<std::string> savedPaths_;
    std::vector<std::string> log_;
};

TEST_F(SdlSoundEngineTest, PlaysEachFileDecodedOnceOnItsOwnChannel) {
    SdlSoundEngine sound;
    ASSERT_TRUE(sound.isOpen());
    EXPECT_TRUE(log_.empty());

    // Preloading by silent play, then a burst like a merge with its landing sounds.
    unsigned silent = sound.playEffect("tone.wav", false, 1.0f, 0.0f, 0.0f);
    EXPECT_NE(silent, 0u);
    EXPECT_EQ(sound.effectMixerVolume(silent), 0);
    std::vector<unsigned> ids;
    for (int i = 0; i < 20; ++i) ids.push_back(sound.playEffect("tone.wav", false, 1.0f, 0.0f, 1.0f));
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_NE(ids[i], 0u);
        for (size_t j = 0; j < i; ++j) EXPECT_NE(ids[i], ids[j]);
    }
    // The first of the burst is not cut off by the later ones.
    EXPECT_EQ(sound.effectMixerVolume(ids.front()), 128);
    EXPECT_EQ(sound.decodedCount(), 1u);

    sound.preloadEffect("other.wav");
    sound.preloadEffect("other.wav");
    EXPECT_EQ(sound.decodedCount(), 2u);
    EXPECT_EQ(sound.pitchedCount(), 0u);

    // Decoded to the device rate: twice the frames of the 22050 Hz file.
    EXPECT_NEAR(static_cast<double>(sound.cachedFrames("tone.wav", 1.0f)), 2.0 * kFrames, 16.0);

    sound.stopAllEffects();
    EXPECT_EQ(sound.effectMixerVolume(ids.front()), -1);
}

TEST_F(SdlSoundEngineTest, ResamplesOncePerPitch) {
    SdlSoundEngine sound;
    ASSERT_TRUE(sound.isOpen());
    EXPECT_NE(sound.playEffect("tone.wav", false, 2.0f, 0.0f, 1.0f), 0u);
    EXPECT_NE(sound.playEffect("tone.wav", false, 2.0f, 0.5f, 1.0f), 0u);
    EXPECT_NE(sound.playEffect("tone.wav", false, 0.5f, -1.0f, 1.0f), 0u);
    EXPECT_EQ(sound.decodedCount(), 1u);
    EXPECT_EQ(sound.pitchedCount(), 2u);

    // Higher pitch plays faster, so it is shorter.
    double base = static_cast<double>(sound.cachedFrames("tone.wav", 1.0f));
    EXPECT_NEAR(static_cast<double>(sound.cachedFrames("tone.wav", 2.0f)), base / 2.0, 4.0);
    EXPECT_NEAR(static_cast<double>(sound.cachedFrames("tone.wav", 0.5f)), base * 2.0, 4.0);
}

TEST_F(SdlSoundEngineTest, GainTimesEffectsVolumeFollowsVolumeChangesWhilePlaying) {
    SdlSoundEngine sound;
    ASSERT_TRUE(sound.isOpen());
    unsigned looped = sound.playEffect("tone.wav", true, 1.0f, 0.0f, 0.5f);
    ASSERT_NE(looped, 0u);
    EXPECT_EQ(sound.effectMixerVolume(looped), 64);

    sound.setEffectsVolume(0.0f);
    EXPECT_EQ(sound.effectMixerVolume(looped), 0);
    unsigned muted = sound.playEffect("tone.wav", true, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(sound.effectMixerVolume(muted), 0);

    sound.setEffectsVolume(0.5f);
    EXPECT_EQ(sound.effectMixerVolume(looped), 32);
    EXPECT_EQ(sound.effectMixerVolume(muted), 64);

    sound.stopEffect(looped);
    EXPECT_EQ(sound.effectMixerVolume(looped), -1);
    EXPECT_EQ(sound.effectMixerVolume(muted), 64);
    sound.stopEffect(looped);  // already stopped
    sound.stopEffect(12345);   // never handed out
    EXPECT_EQ(sound.effectMixerVolume(muted), 64);
}

// The mixer caps a channel at full volume by itself, so a gain above 1 shows only under a lower
// effects volume: at 0.5, gain 1.5 must play as gain 1 (64 of 128), not 96.
TEST_F(SdlSoundEngineTest, GainIsClampedToZeroToOneBeforeTheEffectsVolumeScalesIt) {
    struct Case {
        float gain;
        int atHalf, atThreeQuarters;
    };
    const Case cases[] = {{1.5f, 64, 96},
                          {1.0f, 64, 96},
                          {0.5f, 32, 48},
                          {-0.5f, 0, 0},
                          {std::numeric_limits<float>::quiet_NaN(), 0, 0}};
    SdlSoundEngine sound;
    ASSERT_TRUE(sound.isOpen());
    sound.setEffectsVolume(0.5f);
    std::vector<unsigned> ids;
    for (const Case& c : cases) {
        ids.push_back(sound.playEffect("tone.wav", true, 1.0f, 0.0f, c.gain));
        EXPECT_EQ(sound.effectMixerVolume(ids.back()), c.atHalf) << c.gain;
    }
    sound.setEffectsVolume(0.75f);
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(sound.effectMixerVolume(ids[i]), cases[i].atThreeQuarters) << cases[i].gain;
}

TEST_F(SdlSoundEngineTest, MissingOrBrokenFileIsSilentWithOneLogLine) {
    SdlSoundEngine sound;
    ASSERT_TRUE(sound.isOpen());
    for (const char* name : {"missing.wav", "bad.wav"}) {
        log_.clear();
        EXPECT_EQ(sound.playEffect(name, false, 1.0f, 0.0f, 1.0f), 0u) << name;
        EXPECT_EQ(sound.playEffect(name, false, 2.0f, 0.0f, 1.0f), 0u) << name;
        sound.preloadEffect(name);
        EXPECT_EQ(log_.size(), 1u) << name;
    }
    EXPECT_EQ(sound.decodedCount(), 0u);
    EXPECT_NE(sound.playEffect("tone.wav", false, 1.0f, 0.0f, 1.0f), 0u);
}

TEST_F(SdlSoundEngineTest, NoAudioDeviceMeansSilenceAndEveryCallStaysSafe) {
    useDriver("no-such-audio-driver");
    SdlSoundEngine sound;
    EXPECT_FALSE(sound.isOpen());
    EXPECT_EQ(log_.size(), 1u);

    EXPECT_EQ(sound.playEffect("tone.wav", true, 1.5f, 0.0f, 1.0f), 0u);
    sound.preloadEffect("tone.wav");
    sound.stopEffect(1);
    sound.stopAllEffects();
    sound.setEffectsVolume(0.0f);
    EXPECT_FLOAT_EQ(sound.getEffectsVolume(), 0.0f);
    EXPECT_EQ(sound.decodedCount(), 0u);
    EXPECT_EQ(log_.size(), 1u);
}

// Opened on first use: nothing touches the device until a sound is to be heard, then it behaves
// as one opened at once; a missing device is still one log line, at that moment. What was
// preloaded before (a preload, a silent play) is decoded once the device opens.
TEST_F(SdlSoundEngineTest, OpenedOnFirstUseOpensForTheFirstSoundHeard) {
    struct Case {
        const char* driver;
        bool opens;
    };
    for (const Case c : {Case{"dummy", true}, Case{"no-such-audio-driver", false}}) {
        SCOPED_TRACE(c.driver);
        auto noDevice = [this] {
            return std::count_if(log_.begin(), log_.end(), [](const std::string& line) {
                return line.find("no sound device") != std::string::npos;
            });
        };
        log_.clear();
        useDriver(c.driver);
        SdlSoundEngine sound(SdlSoundEngine::kDefaultChannels, SdlSoundEngine::Opening::ON_FIRST_USE);
        sound.setEffectsVolume(0.5f);
        sound.stopAllEffects();
        sound.preloadEffect("other.wav");
        EXPECT_EQ(sound.playEffect("tone.wav", false, 1.0f, 0.0f, 0.0f), 0u);  // silent: a preload
        EXPECT_FALSE(sound.isOpen());
        EXPECT_EQ(sound.decodedCount(), 0u);
        EXPECT_EQ(noDevice(), 0);

        const unsigned id = sound.playEffect("tone.wav", false, 1.0f, 0.0f, 1.0f);
        EXPECT_EQ(sound.isOpen(), c.opens);
        EXPECT_EQ(noDevice(), c.opens ? 0 : 1);
        EXPECT_EQ(sound.decodedCount(), c.opens ? 2u : 0u);
        // The volume set before the device was there applies to it.
        if (c.opens) EXPECT_EQ(sound.effectMixerVolume(id), 64);
        // Tried once: later calls neither open again nor log again.
        sound.openDevice();
        sound.playEffect("tone.wav", false, 1.0f, 0.0f, 1.0f);
        EXPECT_EQ(noDevice(), c.opens ? 0 : 1);
    }
}

// A window opens it itself once the first screen is up, sound or no sound.
TEST_F(SdlSoundEngineTest, OpenDeviceOpensWhatWaitedAndDecodesItsPreloads) {
    SdlSoundEngine sound(SdlSoundEngine::kDefaultChannels, SdlSoundEngine::Opening::ON_FIRST_USE);
    sound.preloadEffect("tone.wav");
    sound.preloadEffect("tone.wav");
    EXPECT_FALSE(sound.isOpen());
    sound.openDevice();
    EXPECT_TRUE(sound.isOpen());
    EXPECT_EQ(sound.decodedCount(), 1u);
    const unsigned silent = sound.playEffect("tone.wav", false, 1.0f, 0.0f, 0.0f);
    EXPECT_NE(silent, 0u);  // open now: silent plays play, as before
    EXPECT_EQ(sound.effectMixerVolume(silent), 0);
}

}  // namespace
