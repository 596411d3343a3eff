/*
 * Checks the recording engine's log of calls, the clamping of volume, pitch, pan and gain, and the
 * engine slot behind SoundEngine::shared(). The recording engine stands in for a sound device:
 * calls become Records, and the record of a play also carries the effects volume of that moment,
 * so a test can read back how the effect would sound. The last test changes process-wide state and
 * puts the silent engine back before it returns.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "engine/audio/RecordingSoundEngine.h"
#include "engine/audio/SilentSoundEngine.h"
#include "engine/audio/SoundEngine.h"

namespace {

using engine::RecordingSoundEngine;
using engine::SoundEngine;
using Kind = RecordingSoundEngine::Kind;

TEST(RecordingSoundEngine, KeepsEveryCallInOrderWithItsValues) {
    RecordingSoundEngine sound;
    unsigned first = sound.playEffect("fx_click.wav", false, 1.0f, 0.0f, 0.5f);
    sound.setEffectsVolume(0.0f);
    unsigned second = sound.playEffect("fx_wood3.wav", true, 1.5f, -0.25f, 0.3f);
    sound.stopEffect(second);
    sound.preloadEffect("fx_victory.wav");
    sound.stopAllEffects();

    // An id of 0 means nothing was started, so each play needs a nonzero id of its own for
    // stopEffect to tell them apart.
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);

    const auto& records = sound.records();
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[0].kind, Kind::Play);
    EXPECT_EQ(records[0].file, "fx_click.wav");
    EXPECT_FALSE(records[0].loop);
    EXPECT_FLOAT_EQ(records[0].gain, 0.5f);
    // A new engine starts at full volume. The later setEffectsVolume(0) does not reach back into
    // this record.
    EXPECT_FLOAT_EQ(records[0].volume, 1.0f);
    EXPECT_EQ(records[0].id, first);

    EXPECT_EQ(records[1].kind, Kind::SetVolume);
    EXPECT_FLOAT_EQ(records[1].volume, 0.0f);

    // The second play starts while muted; the record says so.
    EXPECT_EQ(records[2].kind, Kind::Play);
    EXPECT_EQ(records[2].file, "fx_wood3.wav");
    EXPECT_TRUE(records[2].loop);
    EXPECT_FLOAT_EQ(records[2].pitch, 1.5f);
    EXPECT_FLOAT_EQ(records[2].pan, -0.25f);
    EXPECT_FLOAT_EQ(records[2].gain, 0.3f);
    EXPECT_FLOAT_EQ(records[2].volume, 0.0f);

    EXPECT_EQ(records[3].kind, Kind::Stop);
    EXPECT_EQ(records[3].id, second);
    EXPECT_EQ(records[4].kind, Kind::Preload);
    EXPECT_EQ(records[4].file, "fx_victory.wav");
    EXPECT_EQ(records[5].kind, Kind::StopAll);

    // plays() picks out the Play records alone, so index 1 here is records[2] of the full log.
    auto plays = sound.plays();
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[1].file, "fx_wood3.wav");

    sound.clear();
    EXPECT_TRUE(sound.records().empty());
    EXPECT_FLOAT_EQ(sound.getEffectsVolume(), 0.0f);
}

TEST(SoundEngine, EffectsVolumeIsClamped) {
    struct Case {
        float asked;
        float kept;
    };
    // NaN ends at full volume here, whereas a NaN gain in the test below ends at 0.
    const Case cases[] = {
        {0.25f, 0.25f}, {-1.0f, 0.0f}, {3.0f, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f}};
    for (const Case& c : cases) {
        RecordingSoundEngine recording;
        engine::SilentSoundEngine silent;
        recording.setEffectsVolume(c.asked);
        silent.setEffectsVolume(c.asked);
        EXPECT_FLOAT_EQ(recording.getEffectsVolume(), c.kept) << c.asked;
        EXPECT_FLOAT_EQ(silent.getEffectsVolume(), c.kept) << c.asked;
    }
}

// The record says how the effect plays, so its values are clamped the way every engine clamps them.
TEST(RecordingSoundEngine, RecordsPlaysWithTheirValuesClamped) {
    struct Case {
        float pitch, pan, gain;
        float playedPitch, playedPan, playedGain;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first three values are asked for, the last three expected. Pitch is held to 0.125..8, so
    // 20 becomes 8 and 0.01 becomes 0.125; pan is held to -1..1. NaN falls back to normal pitch,
    // centre pan and zero gain.
    const Case cases[] = {
        {1.5f, -0.25f, 0.3f, 1.5f, -0.25f, 0.3f},  // in range: as asked
        {20.0f, 3.0f, 1.5f, 8.0f, 1.0f, 1.0f},     // gain 1.5 plays as 1
        {0.01f, -3.0f, -0.5f, 0.125f, -1.0f, 0.0f},
        {nan, nan, nan, 1.0f, 0.0f, 0.0f},
    };
    RecordingSoundEngine sound;
    sound.setEffectsVolume(0.5f);
    for (const Case& c : cases) {
        // Empties the log so that plays()[0] belongs to this case. The volume survives clearing,
        // which is why 0.5 is set only once, before the loop.
        sound.clear();
        sound.playEffect("fx_click.wav", false, c.pitch, c.pan, c.gain);
        ASSERT_EQ(sound.plays().size(), 1u);
        const RecordingSoundEngine::Record played = sound.plays()[0];
        EXPECT_FLOAT_EQ(played.pitch, c.playedPitch) << c.pitch;
        EXPECT_FLOAT_EQ(played.pan, c.playedPan) << c.pan;
        EXPECT_FLOAT_EQ(played.gain, c.playedGain) << c.gain;
        EXPECT_FLOAT_EQ(played.volume, 0.5f);
    }
}

// Raises the caller's flag on destruction, which shows when install() lets go of an engine. The
// flag must outlive the engine.
class ProbeEngine : public RecordingSoundEngine {
  public:
    explicit ProbeEngine(bool* destroyed) : destroyed_(destroyed) {}
    ~ProbeEngine() override { *destroyed_ = true; }

  private:
    bool* destroyed_;
};

TEST(SoundEngine, SharedIsSilentUntilOneIsInstalledAndInstallReplacesIt) {
    // Installing null selects the silent engine, so the test does not depend on what an earlier
    // one left installed.
    SoundEngine::install(nullptr);
    EXPECT_EQ(SoundEngine::shared().playEffect("fx_click.wav", false, 1.0f, 0.0f, 1.0f), 0u);
    EXPECT_NE(dynamic_cast<engine::SilentSoundEngine*>(&SoundEngine::shared()), nullptr);

    bool destroyed = false;
    SoundEngine& installed = SoundEngine::install(std::make_unique<ProbeEngine>(&destroyed));
    EXPECT_EQ(&installed, &SoundEngine::shared());
    SoundEngine::shared().playEffect("fx_click.wav", false, 1.0f, 0.0f, 0.5f);
    // The downcast holds because the installed object is a ProbeEngine, which derives from
    // RecordingSoundEngine.
    ASSERT_EQ(static_cast<RecordingSoundEngine&>(installed).plays().size(), 1u);

    // The slot owns the engine, so replacing it destroys the probe. This has to happen while the
    // local flag still exists.
    SoundEngine::install(nullptr);
    EXPECT_TRUE(destroyed);
    EXPECT_NE(dynamic_cast<engine::SilentSoundEngine*>(&SoundEngine::shared()), nullptr);
}

}  // namespace
