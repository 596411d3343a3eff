/*
 * Loads the built font through BitmapFont and Label to check that the digits all have visible
 * glyphs and that a two-digit number fits a tile. The fixture installs an image codec and clears
 * the font and texture caches around each case, because that state is shared across the process.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/platform/sdl/SdlImageCodec.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/BitmapFont.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/storage/FileUtils.h"

using namespace engine;

namespace {

// The game's font as the build bakes it, read through the same label code the game uses.
class FontAssetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fontPath_ = std::string(NUMORA_BUILT_ASSETS_DIR) + "Helvetica_Neue_Bold.fnt";
        // Skipping here ends SetUp and bypasses the test body, but TearDown still runs, so it must
        // cope with a set-up that did not finish.
        if (!FileUtils::shared().isFileExist(fontPath_)) {
            GTEST_SKIP() << "the assets are not built yet (" << fontPath_ << "); build numora_assets";
        }
        ImageCodec::install(std::make_unique<SdlImageCodec>());
        Director::shared().reset();
        Director::shared().setContentScaleFactor(5.0f);
        // A font or texture cached by an earlier test would otherwise be reused instead of being
        // loaded afresh.
        BitmapFont::purgeCache();
        TextureCache::shared().removeAllTextures();
    }
    void TearDown() override {
        Director::shared().reset();
        BitmapFont::purgeCache();
        TextureCache::shared().removeAllTextures();
        Director::shared().setContentScaleFactor(1.0f);
        ImageCodec::install(nullptr);
    }
    std::string fontPath_;
};

std::string formatted(long long n) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", n);
    return text;
}

TEST_F(FontAssetTest, EveryTextTheGameShowsHasAllItsGlyphs) {
    BitmapFont* font = BitmapFont::getOrLoad(fontPath_);
    ASSERT_NE(font, nullptr);
    // Checked separately because a label can be laid out from glyph metrics alone, even when there
    // is no page to draw from.
    ASSERT_NE(font->getPageTexture(0), nullptr) << "the page image did not load";

    // Tile numbers and scores are "%d" of non-negative numbers: every digit, alone and together.
    std::vector<std::string> texts = {"0123456789", "9876543210", formatted(2147483647)};
    for (int n = 0; n <= 30; ++n) texts.push_back(formatted(n));
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        Label* label = Label::createWithBMFont(fontPath_, text);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getMissingGlyphCount(), 0u);
        // Characters that draw nothing, such as a space, are not counted as glyphs, so equality
        // with the text length shows that each digit has a drawable box.
        EXPECT_EQ(label->getGlyphCount(), text.size()) << "a digit has no ink";
        EXPECT_GT(label->getContentSize().width, 0.0f);
        EXPECT_GT(label->getContentSize().height, 0.0f);
    }
}

TEST_F(FontAssetTest, DigitsFitOnTheBoardsTiles) {
    // A tile's number is drawn at scale 0.5 on a 54.4-point cell; even "20" must stay inside it.
    Label* label = Label::createWithBMFont(fontPath_, "20");
    ASSERT_NE(label, nullptr);
    // In unscaled terms the label must be smaller than 108.8 points both ways.
    EXPECT_LT(label->getContentSize().width * 0.5f, 54.4f);
    EXPECT_LT(label->getContentSize().height * 0.5f, 54.4f);
}

}  // namespace
