// A share on the desktop, as the player meets it: the victory's share button copies the picture
// into the pictures folder, the text goes to the clipboard, and a notice over the game says where.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/GridNode.h"
#include "bridge/MessageBridge.h"
#include "bridge/NoticeNode.h"
#include "e2e/ScreensFixture.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"
#include "screens/GameLayer.h"
#include "screens/VictoryNode.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using engine::Color4B;
using engine::Vec2;

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each case starts on the victory dialog, faded in with its picture taken: the two 10s of
// kWinning merged into the first 11.
class ShareTest : public screenstest::DesktopScreensTest {
  protected:
    void SetUp() override {
        desktop.setPicturesFolder(pictures.path() + "Numora/");
        desktop.setClipboard([this](const std::string& text) {
            clipboard = text;
            return true;
        });
        h.writeSavedGame(screenstest::kWinning, 1000);
        h.settings();
        ASSERT_NO_FATAL_FAILURE(launchWithDesktop());
        h.swipe({{1, 0}, {0, 0}});
        ASSERT_GT(h.stepUntil([&] { return h.layer().getVictoryNode()->isVisible(); }, 600), 0);
        h.wait(1.0);  // faded in; its capture written
        h.waitForCaptures();
        h.step();
    }
    void share() {
        h.tapNode(h.layer().getVictoryNode()->getShareButton());
        h.step();
    }
    std::string exported() const { return h.dataDir() + "exports/nmr_screenshot.png"; }

    testsupport::TempDir pictures;
    std::string clipboard;
};

TEST_F(ShareTest, TheVictorysShareCopiesThePictureNeverOverwritingAndSaysWhereOnTheScreen) {
    const engine::Image before = h.picture();
    share();
    const std::string folder = pictures.path() + "Numora/";
    std::vector<std::string> files = filesIn(folder);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].rfind("Numora ", 0), 0u);
    EXPECT_EQ(files[0].substr(files[0].size() - 4), ".png");
    EXPECT_EQ(bytesOf(folder + files[0]), bytesOf(exported()));
    EXPECT_GT(bytesOf(exported()).size(), 1000u);
    EXPECT_EQ(clipboard.rfind("It's not impossible, I got to 11!", 0), 0u);

    // The notice is drawn over the game, low on the screen, in its dark band.
    auto* notice = dynamic_cast<numora::NoticeNode*>(engine::Director::shared().getNotice());
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->getLines()[0], "Picture saved in " + folder);
    EXPECT_EQ(notice->getLines()[1], "The text is on the clipboard");
    h.wait(0.5);
    const engine::Image shown = h.picture();
    const Vec2 band(160 - 140, 90);  // the band's left end, clear of its words
    const Color4B c = h.pixelOf(shown, band);
    EXPECT_LT(c.r, 110);
    EXPECT_NE(c, h.pixelOf(before, band));

    // A second share in the same second takes the next name; the first copy stays.
    share();
    files = filesIn(folder);
    ASSERT_EQ(files.size(), 2u);
    for (const std::string& f : files) EXPECT_EQ(bytesOf(folder + f), bytesOf(exported()));
    // The notice goes after a few seconds and the game goes on.
    h.wait(numora::NoticeNode::kSeconds + 0.5);
    EXPECT_EQ(engine::Director::shared().getNotice(), nullptr);
    EXPECT_TRUE(engine::Director::shared().isAnimating());
}

// A folder that cannot take the picture is one line and a notice saying why; the game goes on.
TEST_F(ShareTest, AFolderThatCannotTakeThePictureIsOneMessageAndTheGameGoesOn) {
    std::ofstream(pictures.path() + "blocked") << "a file, not a folder";
    struct Case {
        const char* name;
        std::string folder;
        bool needsNonRoot;
    };
    fs::create_directories(pictures.path() + "readonly");
    fs::permissions(pictures.path() + "readonly", fs::perms::owner_read | fs::perms::owner_exec);
    const std::vector<Case> cases = {
        {"under a file", pictures.path() + "blocked/Numora/", false},
        {"read-only", pictures.path() + "readonly/", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsNonRoot && ::geteuid() == 0) continue;  // root writes anywhere
        desktop.setPicturesFolder(c.folder);
        std::vector<std::string> warnings;
        engine::Log::setSink([&](const std::string& tag, const std::string& message) {
            if (tag == "bridge" && message.rfind("cannot", 0) == 0) warnings.push_back(message);
        });
        share();
        engine::Log::setSink(nullptr);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].rfind("cannot save the shared picture in " + c.folder + ": ", 0), 0u);
        auto* notice = dynamic_cast<numora::NoticeNode*>(engine::Director::shared().getNotice());
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->getLines()[0], "The picture could not be saved:");
        h.wait(0.5);
        EXPECT_TRUE(engine::Director::shared().isAnimating());
        EXPECT_TRUE(h.layer().getVictoryNode()->isVisible());
    }
    fs::permissions(pictures.path() + "readonly", fs::perms::owner_all);
}

}  // namespace
