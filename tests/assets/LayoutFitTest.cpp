// The screens place these images from their content sizes; these cases redo that arithmetic
// on the 320-point-wide visible areas (320 x 480, and the narrow 320 x 568 where the HUD is
// 1.06 times larger) and check that nothing overlaps or leaves the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "AssetImage.h"
#include "AssetNames.h"
#include "FntFile.h"

namespace assettest {
namespace {

struct Screen {
    double w;
    double h;
    bool narrow() const { return w / h < 0.6666666666666666; }
    double k() const { return narrow() ? 1.06 : 1.0; }
};

const Screen kScreens[] = {{320, 480}, {320, 568}};

class LayoutFit : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        for (const std::string& name : imageFiles()) {
            AssetImage image;
            if (image.load(assetPath(name))) sizes_[name] = {image.widthPt(), image.heightPt()};
        }
    }
    static double w(const std::string& name) { return sizes_.at(name).first; }
    static double h(const std::string& name) { return sizes_.at(name).second; }

    static std::map<std::string, std::pair<double, double>> sizes_;
};
std::map<std::string, std::pair<double, double>> LayoutFit::sizes_;

TEST_F(LayoutFit, HudTopBarFitsAcrossTheScreen) {
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(s.h);
        const double k = s.k();
        const double side = 1444.0 / 5.0 * k;
        const double e = (s.w - side) / 2;
        const double top = s.h - e;
        const double scoreRight = (s.w - e) - w("best.png") * k - e;
        const double titleRight = e + w("numora.png") * k;
        const double scoreLeft = scoreRight - w("score.png") * k;
        const double homeX = titleRight + (scoreLeft - titleRight) * 0.5;
        const double homeHalf = w("button_home.png") * k / 2;
        EXPECT_GT(homeX - homeHalf, titleRight + 2) << "home button touches the title";
        EXPECT_LT(homeX + homeHalf, scoreLeft - 2) << "home button touches the score badge";
        // The home button is centred 23 points below the bar's top and stays inside the bar.
        EXPECT_LE(23 - h("button_home.png") * k / 2, 23.0);
        EXPECT_GE(23 - h("button_home.png") * k / 2, 0.0);
        EXPECT_LE(23 + h("button_home.png") * k / 2, h("score.png") * k);

        // The board is centred between the bottom strip and the badges, below the whole bar.
        const double boardY = ((top - h("score.png")) - 50) * 0.5 + 50 - side * 0.5;
        EXPECT_LT(boardY + side, top - h("score.png") * k - 4) << "board runs into the top bar";
        EXPECT_GE(boardY, 50.0) << "board runs into the bottom strip";
        EXPECT_GE(h("numora.png") * k, 20.0);
        EXPECT_LE(h("numora.png"), h("score.png") + 0.01);
    }
}

TEST_F(LayoutFit, ScoreNumbersFitInsideTheirBadges) {
    FntFile font;
    ASSERT_TRUE(font.load(assetPath(kFontFile))) << font.error();
    const FntFile::Line* common = font.first("common");
    ASSERT_NE(common, nullptr);
    int digitAdvance = 0;
    int digitTop = 0;
    int digitBottom = 0;
    for (const FntFile::Line* c : font.lines("char")) {
        if (c->number("id") == '0') {
            digitAdvance = c->number("xadvance");
            digitTop = c->number("yoffset");
            digitBottom = digitTop + c->number("height");
        }
    }
    ASSERT_GT(digitAdvance, 0);
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(s.h);
        const double labelScale = s.narrow() ? 0.424 : 0.4;
        const double k = s.k();
        const double toPt = labelScale / kPixelsPerPoint;
        // A six-figure score across the badge, with a little room either side.
        EXPECT_LE(6 * digitAdvance * toPt, w("score.png") * k - 4);
        EXPECT_LE(6 * digitAdvance * toPt, w("best.png") * k - 4);
        // The label is centred 34 points below the badge top; its digits must end inside it.
        const double lineCentre = common->number("lineHeight") / 2.0;
        const double digitsBottomPt = 34 + (digitBottom - lineCentre) * toPt;
        const double digitsTopPt = 34 + (digitTop - lineCentre) * toPt;
        EXPECT_LE(digitsBottomPt, h("score.png") * k - 2);
        EXPECT_GE(digitsTopPt, h("score.png") * k * 0.4) << "digits run into the badge caption";
        EXPECT_EQ(h("score.png"), h("best.png"));
    }
}

TEST_F(LayoutFit, TileNumbersReadWellOnTheTile) {
    FntFile font;
    ASSERT_TRUE(font.load(assetPath(kFontFile))) << font.error();
    int advance = 0;
    int height = 0;
    for (const FntFile::Line* c : font.lines("char")) {
        if (c->number("id") == '1') height = c->number("height");
        if (c->number("id") == '0') advance = c->number("xadvance");
    }
    const double toPt = 0.5 / kPixelsPerPoint;
    // Digits a quarter to a third of the tile high, and "16" well inside the tile.
    EXPECT_GE(height * toPt, w("tile_rounded.png") * 0.25);
    EXPECT_LE(height * toPt, w("tile_rounded.png") * 0.36);
    EXPECT_LE(2 * advance * toPt, w("tile_rounded.png") * 0.7);
}

TEST_F(LayoutFit, BottomStripSpansTheScreenWidth) {
    // Its top edge is the anchor: 50 points up in the game, 30 in the menu. It must reach
    // the bottom of the screen from either.
    EXPECT_DOUBLE_EQ(w("bottom.png"), 320.0);
    EXPECT_GE(h("bottom.png"), 50.0);
}

TEST_F(LayoutFit, MenuStacksWithoutOverlap) {
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(s.h);
        const double startY = s.h * 0.5;
        const double startH = h("button_new_game.png");
        const double titleTop = (s.h - startY + startH) / 2 + startY + startH;
        EXPECT_LE(titleTop, s.h - 4) << "title leaves the screen";
        EXPECT_GE(titleTop - h("title.png"), startY + startH + 8) << "title overlaps the new-game button";
        const double helpBottom = s.h * 0.5 - 20 - h("button_how_to_play.png");
        const double rowY = 0.12 * s.h;
        double rowTop = 0;
        for (const char* b :
             {"button_sound_on.png", "button_sound_off.png", "button_leaderboard.png", "button_rate.png"}) {
            rowTop = std::max(rowTop, rowY + h(b));
        }
        EXPECT_LT(rowTop, helpBottom - 8) << "bottom row runs into the how-to-play button";
        EXPECT_GE(rowY, 30.0) << "bottom row sits on the strip";
        // The sound and rate buttons line up with the how-to-play edges; the leaderboard is centred.
        const double hw = w("button_how_to_play.png");
        const double soundRight = s.w * 0.5 - hw * 0.5 + w("button_sound_on.png");
        const double boardLeft = s.w * 0.5 - w("button_leaderboard.png") * 0.5;
        const double boardRight = s.w * 0.5 + w("button_leaderboard.png") * 0.5;
        const double rateLeft = s.w * 0.5 + hw * 0.5 - w("button_rate.png");
        EXPECT_LT(soundRight + 6, boardLeft);
        EXPECT_LT(boardRight + 6, rateLeft);
        EXPECT_EQ(w("button_sound_on.png"), w("button_sound_off.png"));
        EXPECT_EQ(h("button_sound_on.png"), h("button_sound_off.png"));
    }
}

TEST_F(LayoutFit, TutorialPanelsSitBetweenTheBoardWindowAndTheTop) {
    const char* titles[] = {"tutorial_1_title.png", "tutorial_step2_title.png", "tutorial_step3_title.png"};
    const char* pictures[] = {"tutorial_step1.png", "tutorial_step2.png", "tutorial_step3.png"};
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(s.h);
        const double k = s.k();
        const double side = 1444.0 / 5.0 * k;
        const double pitch = 54.4 * k;
        const double e = (s.w - side) / 2;
        const double boardY = ((s.h - e - h("score.png")) - 50) * 0.5 + 50 - side * 0.5;
        const double provisionalY = s.h / 2 - side / 2;
        // Top of the two tutorial rows and of the white frame around them.
        const double windowTop = std::max(boardY + 8.4 + 2 * pitch, provisionalY + 8.4 - 5 + 2 * pitch + 10);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(titles[i]);
            const double titleBottom = s.h * 0.6 - h(titles[i]) / 2;
            const double titleTop = s.h * 0.6 + h(titles[i]) / 2;
            const double pictureBottom = s.h * 0.8 - h(pictures[i]) / 2;
            const double pictureTop = s.h * 0.8 + h(pictures[i]) / 2;
            EXPECT_GT(titleBottom, windowTop + 4);
            EXPECT_LT(titleTop, pictureBottom);
            EXPECT_LE(pictureTop, s.h);
        }
    }
}

TEST_F(LayoutFit, DialogButtonsSitOnTheirPanels) {
    const double W = 320;
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(s.h);
        const double cx = W / 2;
        const double cy = s.h / 2;
        // Quit: no on the left, yes on the right, both 60 points below the centre.
        {
            const double pw = w("dialog_quit.png");
            const double ph = h("dialog_quit.png");
            const double bh = std::max(h("button_yes.png"), h("button_no.png"));
            EXPECT_LE(cx + 10 + w("button_yes.png"), cx + pw / 2 - 8);
            EXPECT_GE(cx - 10 - w("button_no.png"), cx - pw / 2 + 8);
            EXPECT_GE(cy - 60 - bh / 2, cy - ph / 2 + 4);
        }
        // Game over: retry 33 points left of centre and the small share button 12 points to its right.
        {
            const double pw = w("dialog_game_over.png");
            const double ph = h("dialog_game_over.png");
            const double retryLeft = cx - 33 - w("button_retry.png") / 2;
            const double shareRight = cx - 33 + w("button_retry.png") / 2 + 12 + w("button_share_mini.png");
            EXPECT_GE(retryLeft, cx - pw / 2 + 8);
            EXPECT_LE(shareRight, cx + pw / 2 - 8);
            EXPECT_GE(cy - 60 - h("button_retry.png") / 2, cy - ph / 2 + 4);
            EXPECT_GE(cy - 60 - h("button_share_mini.png") / 2, cy - ph / 2 + 4);
        }
        // Victory: continue centred on the panel's bottom edge, share 15 points above the centre.
        {
            const double pw = w("dialog_win.png");
            const double ph = h("dialog_win.png");
            EXPECT_LE(w("button_get12.png"), W);
            EXPECT_LE(w("button_share.png"), pw - 16);
            EXPECT_LE(cy + 15 + h("button_share.png") / 2, cy + ph / 2 - 8);
            EXPECT_GE(cy + 15 - h("button_share.png") / 2, cy - ph / 2 + h("button_get12.png") / 2 + 8);
            EXPECT_GE(cy - ph / 2 - h("button_get12.png") / 2, 50.0)
                << "continue button over the bottom strip";
            EXPECT_LE(cy + ph / 2, s.h);
        }
    }
}

// A button the dialog puts on its panel, in points from the panel's centre, y up as the screen has it.
struct PlacedButton {
    const char* image;
    double dx;
    double dy;
};

// Pixels that read as drawing on the panel: opaque and not the white face (the drop shadow is
// a faint black, the face pure white).
bool isInk(const AssetImage& image, int x, int y) {
    if (image.at(x, y, 3) < 128) return false;
    return std::min({image.at(x, y, 0), image.at(x, y, 1), image.at(x, y, 2)}) < 235;
}

// The first pixel of drawing inside a box given in points from the image's top left, or none.
bool findInk(const AssetImage& image, double left, double top, double right, double bottom, int* atX,
             int* atY) {
    const int x0 = std::max(0, static_cast<int>(left * kPixelsPerPoint));
    const int y0 = std::max(0, static_cast<int>(top * kPixelsPerPoint));
    const int x1 = std::min(image.width(), static_cast<int>(right * kPixelsPerPoint));
    const int y1 = std::min(image.height(), static_cast<int>(bottom * kPixelsPerPoint));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (isInk(image, x, y)) {
                *atX = x;
                *atY = y;
                return true;
            }
        }
    }
    return false;
}

TEST(DialogArt, ButtonsCoverOnlyBlankPanel) {
    // Every header, word and picture on a panel keeps this far from the buttons laid on it.
    const double margin = 8;
    struct Dialog {
        const char* panel;
        std::vector<PlacedButton> buttons;
    };
    AssetImage retry, shareMini, yes, no, share, get12, win;
    ASSERT_TRUE(retry.load(assetPath("button_retry.png")));
    ASSERT_TRUE(shareMini.load(assetPath("button_share_mini.png")));
    ASSERT_TRUE(yes.load(assetPath("button_yes.png")));
    ASSERT_TRUE(no.load(assetPath("button_no.png")));
    ASSERT_TRUE(share.load(assetPath("button_share.png")));
    ASSERT_TRUE(get12.load(assetPath("button_get12.png")));
    ASSERT_TRUE(win.load(assetPath("dialog_win.png")));
    const double winH = win.heightPt();
    const Dialog dialogs[] = {
        {"dialog_quit.png",
         {{"button_yes.png", 10 + yes.widthPt() / 2, -60}, {"button_no.png", -10 - no.widthPt() / 2, -60}}},
        {"dialog_game_over.png",
         {{"button_retry.png", -33, -60},
          {"button_share_mini.png", -33 + retry.widthPt() / 2 + 12 + shareMini.widthPt() / 2, -60}}},
        {"dialog_win.png", {{"button_share.png", 0, 15}, {"button_get12.png", 0, -winH / 2}}},
    };
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.panel);
        AssetImage panel;
        ASSERT_TRUE(panel.load(assetPath(d.panel)));
        for (const PlacedButton& b : d.buttons) {
            SCOPED_TRACE(b.image);
            AssetImage button;
            ASSERT_TRUE(button.load(assetPath(b.image)));
            const double cx = panel.widthPt() / 2 + b.dx;
            const double cy = panel.heightPt() / 2 - b.dy;
            const double halfW = button.widthPt() / 2 + margin;
            const double halfH = button.heightPt() / 2 + margin;
            int x = 0;
            int y = 0;
            EXPECT_FALSE(findInk(panel, cx - halfW, cy - halfH, cx + halfW, cy + halfH, &x, &y))
                << "panel drawing at pixel " << x << "," << y << " under or next to the button";
        }
    }
    // On the victory panel the header is above the share button and the message in the gap
    // between the share and continue buttons.
    const double shareTop = winH / 2 - 15 - share.heightPt() / 2 - margin;
    const double shareBottom = winH / 2 - 15 + share.heightPt() / 2 + margin;
    const double continueTop = winH - get12.heightPt() / 2 - margin;
    ASSERT_LT(shareBottom + 20, continueTop) << "no room for the message";
    int x = 0;
    int y = 0;
    EXPECT_TRUE(findInk(win, 0, 0, win.widthPt(), shareTop, &x, &y)) << "header missing";
    EXPECT_TRUE(findInk(win, 0, shareBottom, win.widthPt(), continueTop, &x, &y)) << "message missing";
}

}  // namespace
}  // namespace assettest
