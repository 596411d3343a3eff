// The menu's sound switch: the choice is stored, survives a restart and silences every effect the
// game plays, in every screen.
#include <gtest/gtest.h>

#include <set>

#include "e2e/ScreensFixture.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/Button.h"

namespace {

using screenstest::kWinningLastMove;
using screenstest::ScreensTest;

class SoundChoice : public ScreensTest {
  protected:
    // Every effect started from frame `from` of the latest launch on, with the effects volume it
    // started at.
    std::set<std::string> heardFrom(long from, float volume) {
        std::set<std::string> files;
        for (const auto& p : h.sounds().audibleOfLaunch(h.launches())) {
            if (p.frame < from) continue;
            EXPECT_EQ(p.volume, volume) << p.file << " on frame " << p.frame;
            files.insert(p.file);
        }
        return files;
    }
    void restart() {
        h.quit();
        ASSERT_TRUE(h.launch());
    }
};

TEST_F(SoundChoice, OffIsStoredSurvivesARestartAndSilencesEveryEffect) {
    ASSERT_TRUE(h.launch());
    h.tapNode(h.menu().getSoundButton());
    ASSERT_EQ(h.sounds().getEffectsVolume(), 0.0f);
    // Flushed to the file at once.
    engine::SettingsStore::shared().reload();
    EXPECT_TRUE(h.settings().getBoolForKey("qv_audio_disabled", false));

    // The next start: still off, before anything is played.
    h.writeSavedGame(kWinningLastMove, 0);
    restart();
    EXPECT_EQ(h.sounds().getEffectsVolume(), 0.0f);
    h.wait(1.0);
    const long from = h.frame();

    // A whole session: a selection dropped, the winning merge (merge, knocks, fanfare), a share,
    // continue, the end of the game, retry, the quit dialog and back to the menu.
    h.pressCell(0, 0);
    h.moveToCell(2, 2);
    h.releaseCell(2, 2);
    win();
    h.wait(0.5);
    h.tapNode(victory().getShareButton());
    h.tapNode(victory().getContinueButton());
    ASSERT_GE(h.stepUntil([&] { return gameover().getPlayButton()->isTouchEnabled(); }, 300), 0);
    h.tapNode(gameover().getPlayButton());
    h.wait(1.0);
    openQuitDialog();
    h.tapNode(pause().getYesButton());
    h.wait(1.0);
    ASSERT_TRUE(h.menu().isVisible());

    const std::set<std::string> heard = heardFrom(from, 0.0f);
    for (const char* effect : {"fx_release.wav", "fx_number10.wav", "fx_victory.wav", "fx_camera.wav",
                               "fx_click.wav", "fx_whoosh.wav"})
        EXPECT_TRUE(heard.count(effect)) << effect;
    EXPECT_TRUE(std::any_of(heard.begin(), heard.end(),
                            [](const std::string& f) { return f.rfind("fx_wood", 0) == 0; }));

    // Switched on again (its own click still starts muted): the next effects are heard, and it
    // stays on at the next start.
    h.tapNode(h.menu().getSoundButton());
    EXPECT_EQ(h.sounds().getEffectsVolume(), 1.0f);
    const long on = h.frame() + 1;
    h.tapNode(h.menu().getHelpButton());
    EXPECT_EQ(heardFrom(on, 1.0f), (std::set<std::string>{"fx_click.wav", "fx_whoosh.wav"}));
    restart();
    EXPECT_EQ(h.sounds().getEffectsVolume(), 1.0f);
    EXPECT_FALSE(h.settings().getBoolForKey("qv_audio_disabled", true));
}

}  // namespace
