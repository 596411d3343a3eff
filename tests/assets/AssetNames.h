/*
 * Holds the image, sound and font file names shared by the asset tests, and the scale that turns
 * pixels into points. The names are bare, and assetPath puts the build's asset folder in front
 * without adding a slash. Each list is built on the first call and returned by reference, so
 * looping over it copies nothing.
 */
#pragma once

#include <string>
#include <vector>

namespace assettest {

// The folder the build writes the assets to; ends with '/'.
inline std::string assetPath(const std::string& file) { return std::string(NUMORA_TEST_ASSETS_DIR) + file; }

// Every image the game loads.
inline const std::vector<std::string>& imageFiles() {
    static const std::vector<std::string> files = {
        "whiteDot.png",
        "tile.png",
        "tile_rounded.png",
        "numora.png",
        "best.png",
        "score.png",
        "button_home.png",
        "bottom.png",
        "title.png",
        "button_new_game.png",
        "button_how_to_play.png",
        "button_sound_on.png",
        "button_sound_off.png",
        "button_leaderboard.png",
        "button_rate.png",
        "tutorial_1_title.png",
        "tutorial_step1.png",
        "tutorial_step2_title.png",
        "tutorial_step2.png",
        "tutorial_step3_title.png",
        "tutorial_step3.png",
        "finger.png",
        "finger_pointer.png",
        "dialog_quit.png",
        "button_yes.png",
        "button_no.png",
        "dialog_game_over.png",
        "button_retry.png",
        "button_share_mini.png",
        "dialog_win.png",
        "button_share.png",
        "button_get12.png",
        // the desktop's and the page's own screens over the game
        "leaderboard_panel.png",
        "button_close.png",
        "notice.png",
    };
    return files;
}

// Every sound effect the game preloads.
inline const std::vector<std::string>& soundFiles() {
    // The lambda runs once and gives 20 names: the click, 11 numbers, four single effects and four
    // wood sounds, numbered from 1 without leading zeros.
    static const std::vector<std::string> files = [] {
        std::vector<std::string> names = {"fx_click.wav"};
        for (int n = 1; n <= 11; ++n) names.push_back("fx_number" + std::to_string(n) + ".wav");
        names.insert(names.end(), {"fx_release.wav", "fx_whoosh.wav", "fx_victory.wav", "fx_camera.wav"});
        for (int n = 1; n <= 4; ++n) names.push_back("fx_wood" + std::to_string(n) + ".wav");
        return names;
    }();
    return files;
}

inline constexpr const char* kFontFile = "Helvetica_Neue_Bold.fnt";
// A double, so dividing an integer pixel size keeps the fraction: 272 pixels are 54.4 points, not
// 54.
inline constexpr double kPixelsPerPoint = 5.0;

}  // namespace assettest
