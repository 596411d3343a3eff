#include <gtest/gtest.h>

#include "engine/base/AutoreleasePool.h"

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/platform/sdl/SdlImageCodec.h"
#include "engine/render/DrawList.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/RenderFixture.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/BitmapFont.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

// A small font at 5 pixels a point: 'A' and 'B' with a kerning pair, a space, and 'C' on a page
// that is never declared. The page image is 64 x 64 white pixels.
constexpr const char* kFont = R"(info face="Test Face Bold" size=20 bold=1 padding=0,0,0,0
common lineHeight=20 base=16 scaleW=64 scaleH=64 pages=1
page id=0 file="page.png"
chars count=4
char id=65   x=0    y=0    width=10   height=15   xoffset=1   yoffset=2   xadvance=12   page=0 chnl=15
char id=66   x=10   y=0    width=10   height=15   xoffset=0   yoffset=2   xadvance=11   page=0 chnl=15
char id=32   x=0    y=0    width=0    height=0    xoffset=0   yoffset=0   xadvance=6    page=0 chnl=15
char id=67   x=20   y=0    width=10   height=15   xoffset=0   yoffset=2   xadvance=11   page=3 chnl=15
kernings count=1
kerning first=65 second=66 amount=-3
)";

void writeWhitePage(const std::string& path) {
    Image image;
    image.width = image.height = 64;
    image.channels = 4;
    image.pixels.assign(64 * 64 * 4, 255);
    ASSERT_TRUE(ImageCodec::shared().encodePng(image, path));
}

class LabelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ImageCodec::install(std::make_unique<SdlImageCodec>());
        Director::shared().reset();
        Director::shared().setContentScaleFactor(5.0f);
        BitmapFont::purgeCache();
        TextureCache::shared().removeAllTextures();
        ASSERT_TRUE(FileUtils::shared().writeStringToFile(kFont, fontPath()));
        writeWhitePage(dir.path() + "page.png");
    }
    void TearDown() override {
        Director::shared().reset();
        BitmapFont::purgeCache();
        TextureCache::shared().removeAllTextures();
        Director::shared().setContentScaleFactor(1.0f);
        ImageCodec::install(nullptr);
    }
    std::string fontPath() const { return dir.path() + "test.fnt"; }
    Label* make(const std::string& text, TextHAlignment align = TextHAlignment::LEFT, int maxWidth = 0) {
        return Label::createWithBMFont(fontPath(), text, align, maxWidth);
    }

    testsupport::TempDir dir;
};

void expectRect(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-4f);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-4f);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-4f);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-4f);
}

// Every number below is font pixels divided by 5. A glyph's bottom is
// (box height - (line top + yoffset + height)) / 5; 'A' and 'B' are 2 x 3 points.
TEST_F(LabelTest, GlyphsAreLaidOutWithOffsetsKerningAlignmentAndLineBreaks) {
    struct Case {
        const char* text;
        TextHAlignment align;
        Size size;
        std::vector<Rect> glyphs;
    };
    const Case cases[] = {
        // Width: the pen's travel (12) beats the ink edge (1 + 10).
        {"A", TextHAlignment::LEFT, {2.4f, 4}, {{0.2f, 0.6f, 2, 3}}},
        // The A-B kerning pulls B 3 pixels left: B starts at 12 - 3 = 9.
        {"AB", TextHAlignment::LEFT, {4, 4}, {{0.2f, 0.6f, 2, 3}, {1.8f, 0.6f, 2, 3}}},
        // No kerning for B-A.
        {"BA", TextHAlignment::LEFT, {4.6f, 4}, {{0, 0.6f, 2, 3}, {2.4f, 0.6f, 2, 3}}},
        // The space advances and draws nothing, and breaks the kerning pair.
        {"A B", TextHAlignment::LEFT, {5.8f, 4}, {{0.2f, 0.6f, 2, 3}, {3.6f, 0.6f, 2, 3}}},
        // 'x' is not in the font: skipped without advancing, and A-B still kern across it.
        {"AxB", TextHAlignment::LEFT, {4, 4}, {{0.2f, 0.6f, 2, 3}, {1.8f, 0.6f, 2, 3}}},
        // Two lines: the first sits 20 pixels higher. Centre and right move the short line.
        {"A\nAB", TextHAlignment::LEFT, {4, 8}, {{0.2f, 4.6f, 2, 3}, {0.2f, 0.6f, 2, 3}, {1.8f, 0.6f, 2, 3}}},
        {"A\nAB",
         TextHAlignment::CENTER,
         {4, 8},
         {{1.0f, 4.6f, 2, 3}, {0.2f, 0.6f, 2, 3}, {1.8f, 0.6f, 2, 3}}},
        {"A\nAB",
         TextHAlignment::RIGHT,
         {4, 8},
         {{1.8f, 4.6f, 2, 3}, {0.2f, 0.6f, 2, 3}, {1.8f, 0.6f, 2, 3}}},
        // A trailing line break makes an empty last line.
        {"A\n", TextHAlignment::LEFT, {2.4f, 8}, {{0.2f, 4.6f, 2, 3}}},
        {"", TextHAlignment::LEFT, {0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " align " + std::to_string(static_cast<int>(c.align)));
        Label* label = make(c.text, c.align);
        ASSERT_NE(label, nullptr);
        EXPECT_NEAR(label->getContentSize().width, c.size.width, 1e-4f);
        EXPECT_NEAR(label->getContentSize().height, c.size.height, 1e-4f);
        ASSERT_EQ(label->getGlyphCount(), c.glyphs.size());
        for (std::size_t i = 0; i < c.glyphs.size(); ++i) expectRect(label->getGlyphRect(i), c.glyphs[i]);
    }
}

TEST_F(LabelTest, MissingCharactersAreCountedAndSkipped) {
    Label* label = make(
        "A?\xC3\xA9"
        "B\xFF");  // '?', U+00E9 and a stray byte are not in the font
    EXPECT_EQ(label->getGlyphCount(), 2u);
    EXPECT_EQ(label->getMissingGlyphCount(), 3u);
    label->setString("AB");
    EXPECT_EQ(label->getMissingGlyphCount(), 0u);
    EXPECT_EQ(label->getString(), "AB");
}

TEST_F(LabelTest, WrapsAtSpacesWithinTheMaximumWidth) {
    // "A A" is 7.2 points wide; with a 5-point limit each A gets its own line.
    Label* label = make("A A", TextHAlignment::LEFT, 5);
    EXPECT_NEAR(label->getContentSize().height, 8.0f, 1e-4f);
    ASSERT_EQ(label->getGlyphCount(), 2u);
    expectRect(label->getGlyphRect(0), {0.2f, 4.6f, 2, 3});
    expectRect(label->getGlyphRect(1), {0.2f, 0.6f, 2, 3});
    // A word longer than the limit breaks between characters rather than overflowing.
    label = make("AAA", TextHAlignment::LEFT, 5);
    EXPECT_NEAR(label->getContentSize().height, 8.0f, 1e-4f);
}

TEST_F(LabelTest, DrawnQuadsFollowAnchorScaleTintAndOpacity) {
    Label* label = make("AB");
    EXPECT_EQ(label->getAnchorPoint(), Vec2(0.5f, 0.5f));
    label->setPosition(100, 50);
    label->setScale(2.0f);
    label->setColor(Color3B(88, 88, 88));
    label->setOpacity(128);

    DrawList list;
    label->visit(list, VisitState{});
    ASSERT_EQ(list.quads.size(), 2u);
    // The 4 x 4 box is centred on (100, 50) at twice the size: its bottom-left is at (96, 46).
    const DrawQuad& a = list.quads[0];
    EXPECT_TRUE(a.corners[0].equalsApprox({96.4f, 47.2f}));
    EXPECT_TRUE(a.corners[2].equalsApprox({100.4f, 53.2f}));
    const DrawQuad& b = list.quads[1];
    EXPECT_TRUE(b.corners[0].equalsApprox({99.6f, 47.2f}));
    for (const DrawQuad& q : list.quads) {
        ASSERT_NE(q.texture, nullptr);
        for (const Color4B& c : q.colors) EXPECT_EQ(c, Color4B(88, 88, 88, 128));
    }
    // B is read from pixels 10..20 x 0..15 of the 64-pixel page; v = 0 is the image top.
    EXPECT_TRUE(b.uv[3].equalsApprox({10.0f / 64, 0.0f}));
    EXPECT_TRUE(b.uv[1].equalsApprox({20.0f / 64, 15.0f / 64}));

    // Fully faded: nothing to draw.
    label->setOpacity(0);
    list.clear();
    label->visit(list, VisitState{});
    EXPECT_TRUE(list.quads.empty());
}

TEST_F(LabelTest, ImageOffsetShiftsWhereGlyphsAreRead) {
    Label* label = Label::createWithBMFont(fontPath(), "A", TextHAlignment::LEFT, 0, Vec2(4, 8));
    DrawList list;
    label->visit(list, VisitState{});
    ASSERT_EQ(list.quads.size(), 1u);
    EXPECT_TRUE(list.quads[0].uv[3].equalsApprox({4.0f / 64, 8.0f / 64}));
}

TEST_F(LabelTest, GlyphOnAnUndeclaredPageIsLaidOutButNotDrawn) {
    Label* label = make("ACB");
    EXPECT_EQ(label->getGlyphCount(), 3u);
    DrawList list;
    label->visit(list, VisitState{});
    EXPECT_EQ(list.quads.size(), 2u);
}

TEST_F(LabelTest, MissingFontGivesAnEmptyLabel) {
    Label* label = Label::createWithBMFont(dir.path() + "nope.fnt", "123");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getFont(), nullptr);
    EXPECT_EQ(label->getContentSize(), Size());
    label->setString("456");
    DrawList list;
    label->visit(list, VisitState{});
    EXPECT_TRUE(list.quads.empty());
}

TEST_F(LabelTest, FontIsParsedOncePerFile) {
    Label* first = make("A");
    Label* second = make("B");
    EXPECT_EQ(first->getFont(), second->getFont());
    EXPECT_EQ(first->getFont()->getPagePath(0), dir.path() + "page.png");
}

TEST_F(LabelTest, APageOutsideTheFontsFolderIsNotLoaded) {
    // The font sits one folder below a real page image and names it through "..".
    auto& files = FileUtils::shared();
    ASSERT_TRUE(files.createDirectory(dir.path() + "fonts"));
    std::string text = kFont;
    text.replace(text.find("\"page.png\""), 10, "\"../page.png\"");
    ASSERT_TRUE(files.writeStringToFile(text, dir.path() + "fonts/escape.fnt"));
    std::vector<std::string> warnings;
    Log::setSink([&](const std::string& tag, const std::string& message) {
        if (tag == std::string("font")) warnings.push_back(message);
    });
    Label* label = Label::createWithBMFont(dir.path() + "fonts/escape.fnt", "AB");
    Log::setSink(nullptr);
    ASSERT_NE(label->getFont(), nullptr);
    EXPECT_EQ(label->getFont()->getPagePath(0), "");
    EXPECT_EQ(label->getFont()->getPageTexture(0), nullptr);
    EXPECT_EQ(label->getFont()->getRefusedPages(), std::vector<std::string>{"../page.png"});
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("../page.png"), std::string::npos) << warnings[0];
    DrawList list;
    label->visit(list, VisitState{});
    EXPECT_TRUE(list.quads.empty());
}

TEST_F(LabelTest, ADamagedPageLineIsNamedInItsWarning) {
    // The page line of a font whose file name or id was lost: the warning names the font and the
    // line, and no nameless "cannot load image" follows from drawing with it.
    const struct {
        const char* what;
        const char* pageLine;
    } cases[] = {
        {"empty file name", "page id=0 file=\"\""},
        {"no file", "page id=0"},
        {"no id", "page file=\"page.png\""},
        {"id out of range", "page id=9999 file=\"page.png\""},
    };
    auto& files = FileUtils::shared();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BitmapFont::purgeCache();
        std::string text = kFont;
        text.replace(text.find("page id=0 file=\"page.png\""), 25, c.pageLine);
        ASSERT_TRUE(files.writeStringToFile(text, dir.path() + "damaged.fnt"));
        std::vector<std::string> warnings;
        Log::setSink([&](const std::string& tag, const std::string& message) {
            warnings.push_back(tag + ": " + message);
        });
        Label* label = Label::createWithBMFont(dir.path() + "damaged.fnt", "AB");
        DrawList list;
        label->visit(list, VisitState{});
        Log::setSink(nullptr);
        ASSERT_NE(label->getFont(), nullptr);
        EXPECT_EQ(label->getFont()->getDamagedPageLines(), std::vector<int>{3});
        EXPECT_TRUE(list.quads.empty());
        ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
        EXPECT_NE(warnings[0].find("damaged.fnt"), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find("line 3"), std::string::npos) << warnings[0];
    }
}

// [SECTION] Damaged font files

TEST(BitmapFontParse, PageFilesResolveInsideTheFontsFolderOnly) {
    const struct {
        const char* file;
        bool kept;
    } cases[] = {
        {"page.png", true},       {"pages/page.png", true},        {"./page.png", true}, {"..page.png", true},
        {"../page.png", false},   {"pages/../../page.png", false}, {"..", false},        {"pages/..", false},
        {"/etc/page.png", false}, {"/tmp/../page.png", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        BitmapFont* font = BitmapFont::createFromText(
            std::string("common lineHeight=20\npage id=0 file=\"") + c.file + "\"\n", "/fonts/");
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->getPagePath(0), c.kept ? std::string("/fonts/") + c.file : std::string());
        EXPECT_EQ(font->getRefusedPages().size(), c.kept ? 0u : 1u);
    }
    AutoreleasePool::shared().drain();  // the fonts were autoreleased
}

TEST(BitmapFontParse, DamagedTextNeverCrashesAndKeepsOnlySoundData) {
    struct Case {
        const char* name;
        std::string text;
        bool usable;
        std::size_t glyphs;
    };
    const std::string common = "common lineHeight=20 base=16\n";
    const Case cases[] = {
        {"empty", "", false, 0},
        {"no common line", "char id=65 width=5 height=5\n", false, 0},
        {"zero line height", "common lineHeight=0\nchar id=65\n", false, 0},
        {"line height not a number", "common lineHeight=2x0\n", false, 0},
        {"line height overflows", "common lineHeight=99999999999999999999999\n", false, 0},
        {"absurd counts are not trusted", common + "chars count=4000000000\nkernings count=-1\n", true, 0},
        {"negative size drops the glyph", common + "char id=65 width=-5 height=5\n", true, 0},
        {"huge coordinate drops the glyph", common + "char id=65 x=2147483648 width=5\n", true, 0},
        {"code point out of range", common + "char id=1114112 width=5\n", true, 0},
        {"char without id", common + "char x=0 y=0 width=5 height=5\n", true, 0},
        {"page out of range", common + "char id=65 page=999\n", true, 0},
        {"missing fields default to zero", common + "char id=65\n", true, 1},
        {"duplicate ids keep one", common + "char id=65 width=1\nchar id=65 width=2\n", true, 1},
        {"unterminated quote", common + "page id=0 file=\"page.png\nchar id=66\n", true, 1},
        {"keys without values", common + "char id= x y=3 =4 id=67\n", true, 1},
        {"windows line ends", "common lineHeight=20\r\nchar id=65 width=1\r\n", true, 1},
        {"binary junk", std::string("common lineHeight=20\n\0\xff\xfe char id=\0 \n", 35), true, 0},
        {"page id out of range", common + "page id=100000 file=\"x.png\"\n", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapFont* font = BitmapFont::createFromText(c.text, "");
        ASSERT_EQ(font != nullptr, c.usable);
        if (font) {
            EXPECT_EQ(font->getGlyphCount(), c.glyphs);
        }
    }
    AutoreleasePool::shared().drain();  // the fonts were autoreleased
}

TEST(BitmapFontParse, QuotedValuesAndKerningsAreRead) {
    BitmapFont* font = BitmapFont::createFromText(
        "info face=\"Helvetica Neue\" size=42\n"
        "common lineHeight=50 base=40 pages=2\n"
        "page id=1 file=\"second page.png\"\n"
        "kerning first=84 second=111 amount=-4\n"
        "kerning first=84 second=97 amount=0\n"
        "kerning first=84 amount=-2\n",
        "fonts/");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getLineHeight(), 50);
    EXPECT_EQ(font->getBase(), 40);
    EXPECT_EQ(font->getPagePath(1), "fonts/second page.png");
    EXPECT_EQ(font->getPagePath(0), "");  // never declared
    EXPECT_EQ(font->getPagePath(7), "");
    EXPECT_EQ(font->getKerning(84, 111), -4);
    EXPECT_EQ(font->getKerning(111, 84), 0);
    EXPECT_EQ(font->getKerningCount(), 1u);  // the zero and incomplete pairs are dropped
    AutoreleasePool::shared().drain();       // the fonts were autoreleased
}

// [SECTION] Pixels

class LabelRenderTest : public rendertest::RenderTest {};

TEST_F(LabelRenderTest, GlyphsLandWhereTheAnchorPutsThem) {
    BitmapFont::purgeCache();
    ASSERT_TRUE(FileUtils::shared().writeStringToFile(kFont, dir.path() + "test.fnt"));
    writeWhitePage(dir.path() + "page.png");
    addBackground(Color3B(0, 0, 0));
    // "AB" at scale 10: a 40 x 40 point box; A covers x 2..22 and y 6..36 of it, B x 18..38.
    Label* label = Label::createWithBMFont("test.fnt", "AB");
    label->setScale(10.0f);
    label->setColor(Color3B(255, 0, 0));
    label->setAnchorPoint(Vec2(1.0f, 0.0f));  // bottom-right corner at the position
    label->setPosition(200, 100);
    scene->addChild(label);
    render();
    BitmapFont::purgeCache();

    const Color4B red(255, 0, 0, 255), black(0, 0, 0, 255);
    // The box spans x 160..200, y 100..140.
    EXPECT_PRED3(testsupport::near, pixelAt(163, 120), red, 0);    // inside A only
    EXPECT_PRED3(testsupport::near, pixelAt(197, 120), red, 0);    // inside B only
    EXPECT_PRED3(testsupport::near, pixelAt(161, 120), black, 0);  // left of A's ink
    EXPECT_PRED3(testsupport::near, pixelAt(180, 104), black, 0);  // below the glyphs
    EXPECT_PRED3(testsupport::near, pixelAt(180, 138), black, 0);  // above them
    EXPECT_PRED3(testsupport::near, pixelAt(205, 120), black, 0);  // right of the box
}

}  // namespace
