/*
 * Checks the bitmap font's description against itself, its page image and the characters the game
 * needs. The fixture loads the .fnt file anew for each test and indexes its char lines by id; the
 * tests then compare those lines with the header, the decoded page and the kerning pairs.
 * FntFile's number() gives -1 for a missing or malformed field, so most range checks also catch
 * absent fields.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "AssetImage.h"
#include "AssetNames.h"
#include "FntFile.h"

namespace assettest {
namespace {

class BitmapFont : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so the tests can rely on a
        // parsed font.
        ASSERT_TRUE(font_.load(assetPath(kFontFile))) << font_.error();
        // The map stores pointers into font_, so font_ must not be loaded again while chars_ is in
        // use. A repeated id overwrites the earlier entry, leaving the map smaller than the list
        // of char lines.
        for (const FntFile::Line* c : font_.lines("char")) chars_[c->number("id")] = c;
    }
    FntFile font_;
    std::map<int, const FntFile::Line*> chars_;
};

TEST_F(BitmapFont, HeaderLinesAreCompleteAndConsistent) {
    const FntFile::Line* info = font_.first("info");
    const FntFile::Line* common = font_.first("common");
    const FntFile::Line* chars = font_.first("chars");
    const FntFile::Line* kernings = font_.first("kernings");
    // These must be fatal: the checks below dereference all four pointers.
    ASSERT_NE(info, nullptr);
    ASSERT_NE(common, nullptr);
    ASSERT_NE(chars, nullptr);
    ASSERT_NE(kernings, nullptr);
    EXPECT_GT(info->number("size"), 0);
    EXPECT_EQ(common->number("pages"), 1);
    EXPECT_GT(common->number("lineHeight"), 0);
    EXPECT_GT(common->number("base"), 0);
    EXPECT_LE(common->number("base"), common->number("lineHeight"));
    // A missing count becomes -1, which turns into a huge size_t and cannot match the number of
    // lines.
    EXPECT_EQ(static_cast<size_t>(chars->number("count")), font_.lines("char").size());
    EXPECT_EQ(static_cast<size_t>(kernings->number("count")), font_.lines("kerning").size());
    EXPECT_EQ(chars_.size(), font_.lines("char").size()) << "a character is listed twice";
}

TEST_F(BitmapFont, PageImageMatchesTheHeaderAndHoldsTheGlyphs) {
    const auto pages = font_.lines("page");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0]->number("id"), 0);
    const std::string file = pages[0]->fields.at("file");
    EXPECT_EQ(file.find('/'), std::string::npos) << "the page must sit next to the .fnt";
    AssetImage page;
    ASSERT_TRUE(page.load(assetPath(file))) << page.error();
    const FntFile::Line* common = font_.first("common");
    EXPECT_EQ(page.width(), common->number("scaleW"));
    EXPECT_EQ(page.height(), common->number("scaleH"));

    for (const auto& [id, c] : chars_) {
        SCOPED_TRACE(id);
        const int x = c->number("x"), y = c->number("y"), w = c->number("width"), h = c->number("height");
        // The rectangle has to lie inside the page before the pixel loops, because at() does no
        // range check of its own.
        ASSERT_GE(x, 0);
        ASSERT_GE(y, 0);
        ASSERT_LE(x + w, page.width());
        ASSERT_LE(y + h, page.height());
        EXPECT_EQ(c->number("page"), 0);
        // A space has nothing to draw, so it is excused from the ink check but not from the bounds
        // and page checks above.
        if (id == ' ') continue;
        // Every visible glyph has ink in its rectangle, and the pixels are white (the label tints them).
        int maxAlpha = 0;
        for (int py = y; py < y + h; ++py) {
            for (int px = x; px < x + w; ++px) {
                maxAlpha = std::max<int>(maxAlpha, page.at(px, py, 3));
                // Alpha is not consulted, so fully transparent pixels in the rectangle must meet
                // this too. Being fatal, it stops at the first bad pixel instead of reporting
                // thousands.
                ASSERT_EQ(page.at(px, py, 0), 255);
            }
        }
        EXPECT_GT(maxAlpha, 200) << "empty glyph rectangle";
    }
}

TEST_F(BitmapFont, HasEveryCharacterTheGameCanShow) {
    const std::string needed =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
    for (char ch : needed) {
        SCOPED_TRACE(std::string(1, ch));
        // The cast keeps the id non-negative whether or not plain char is signed.
        auto it = chars_.find(static_cast<unsigned char>(ch));
        ASSERT_NE(it, chars_.end()) << "missing glyph";
        EXPECT_GT(it->second->number("xadvance"), 0);
        if (ch != ' ') {
            EXPECT_GT(it->second->number("width"), 0);
            EXPECT_GT(it->second->number("height"), 0);
        }
    }
}

TEST_F(BitmapFont, DigitsShareOneAdvanceAndSitInTheMiddleOfTheLine) {
    // Equal advances keep a changing score from jittering; centred digits keep tile numbers
    // centred on their tiles when the label is anchored at its middle.
    const int lineHeight = font_.first("common")->number("lineHeight");
    const int advance = chars_.at('0')->number("xadvance");
    for (char d = '0'; d <= '9'; ++d) {
        SCOPED_TRACE(std::string(1, d));
        const FntFile::Line* c = chars_.at(d);
        EXPECT_EQ(c->number("xadvance"), advance);
        // Dividing by 2.0 keeps the half pixel of an odd height. The tolerance grows with the
        // line: a lineHeight of 200 allows the middle to be 6 pixels off 100.
        const double middle = c->number("yoffset") + c->number("height") / 2.0;
        EXPECT_NEAR(middle, lineHeight / 2.0, lineHeight * 0.03);
    }
}

TEST_F(BitmapFont, KerningPairsAreRealAndPointAtKnownGlyphs) {
    const auto pairs = font_.lines("kerning");
    ASSERT_FALSE(pairs.empty());
    std::set<std::pair<int, int>> seen;
    int av = 0;
    for (const FntFile::Line* k : pairs) {
        // The fallback of 0 makes a pair without an amount fail the non-zero check below; the
        // default of -1 would pass it.
        const int first = k->number("first"), second = k->number("second"), amount = k->number("amount", 0);
        EXPECT_TRUE(chars_.count(first)) << first;
        EXPECT_TRUE(chars_.count(second)) << second;
        EXPECT_NE(amount, 0);
        EXPECT_TRUE(seen.insert({first, second}).second) << "pair listed twice";
        if (first == 'A' && second == 'V') av = amount;
    }
    // "AV" is the classic pair that pulls together.
    EXPECT_LT(av, 0);
}

}  // namespace
}  // namespace assettest
