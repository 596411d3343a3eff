#include <gtest/gtest.h>

#include <cmath>

#include "AssetNames.h"
#include "WavFile.h"

namespace assettest {
namespace {

TEST(SoundFiles, EveryEffectIsShortCleanPcm) {
    for (const std::string& name : soundFiles()) {
        SCOPED_TRACE(name);
        WavFile wav;
        ASSERT_TRUE(wav.load(assetPath(name))) << wav.error();
        EXPECT_EQ(wav.bitsPerSample(), 16);
        EXPECT_EQ(wav.sampleRate(), 44100);
        EXPECT_EQ(wav.channels(), 1);
        // Effects are short; the fanfare may ring a little longer.
        const double limit = name == "fx_victory.wav" ? 2.0 : 1.0;
        EXPECT_GT(wav.seconds(), 0.02);
        EXPECT_LE(wav.seconds(), limit);
        // Loud enough to hear, never clipped.
        EXPECT_GT(wav.peak(), 0.3f) << "silent or nearly so";
        EXPECT_LT(wav.peak(), 0.99f) << "clipped";
        // Starts and ends at rest, so no click at either end.
        const auto& s = wav.samples();
        EXPECT_LT(std::fabs(s.front()), 0.05f);
        EXPECT_LT(std::fabs(s.back()), 0.05f);
    }
}

TEST(SoundFiles, MergeSoundsRiseWithTheNumber) {
    double previous = 0;
    for (int n = 1; n <= 11; ++n) {
        SCOPED_TRACE(n);
        WavFile wav;
        ASSERT_TRUE(wav.load(assetPath("fx_number" + std::to_string(n) + ".wav"))) << wav.error();
        // Pitch of the body of the note, past the attack.
        const double pitch = wav.dominantFrequency(150, 4000, 441, 4096);
        EXPECT_GT(pitch, previous * 1.05) << "fx_number" << n << " is not higher than the one before";
        previous = pitch;
    }
}

TEST(SoundFiles, FourDistinctWoodenKnocks) {
    std::vector<double> pitches;
    for (int n = 1; n <= 4; ++n) {
        WavFile wav;
        ASSERT_TRUE(wav.load(assetPath("fx_wood" + std::to_string(n) + ".wav"))) << wav.error();
        // A knock is dull and short: its body lies low and it is over quickly.
        EXPECT_LE(wav.seconds(), 0.25);
        pitches.push_back(wav.dominantFrequency(150, 4000, 0, 2048));
    }
    for (size_t a = 0; a < pitches.size(); ++a) {
        for (size_t b = a + 1; b < pitches.size(); ++b) {
            EXPECT_GT(std::fabs(pitches[a] / pitches[b] - 1.0), 0.05)
                << "fx_wood" << a + 1 << " and fx_wood" << b + 1 << " sound alike";
        }
    }
}

TEST(WavReader, RejectsWhatIsNotPcm) {
    WavFile wav;
    EXPECT_FALSE(wav.load(assetPath("whiteDot.png")));
    EXPECT_FALSE(wav.load(assetPath("no_such_sound.wav")));
}

}  // namespace
}  // namespace assettest
