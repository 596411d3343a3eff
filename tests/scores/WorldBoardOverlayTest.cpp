// The world board in the leaderboard overlay, against the real service on 127.0.0.1: its rows
// and the player's own place on the node tree and on the picture, a name chosen there reaching
// the server, and this computer's board with a note when the server does not answer.
#include <algorithm>
#include <chrono>
#include <thread>

#include "ScoresServer.h"
#include "bridge/DesktopNativeSide.h"
#include "bridge/LeaderboardOverlay.h"
#include "bridge/MessageBridge.h"
#include "bridge/QuorelFWHelper.h"
#include "engine/scene/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "scores/client/HttplibTransport.h"
#include "scores/client/WorldLeaderboard.h"
#include "screens/GameLayer.h"
#include "support/AppHarness.h"

namespace scorestest {
namespace {

using engine::Color4B;
using engine::Director;
using engine::Vec2;
using numora::LeaderboardOverlay;
using numora::scores::WorldLeaderboard;
using testsupport::AppHarness;

constexpr int kWholeGame = 30000;
const Color4B kMarkedBand(239, 187, 254, 255), kPanelWhite(255, 255, 255, 255);

// A whole ranked game played by the real program for `player`, and accepted. The server deals
// the seed, so how long the bot's game lasts is chance: one still going at the end of its run
// was never finished (the server refuses it as not finished), and a new game is dealt instead.
int64_t playAndSubmit(httplib::Client& c, const Player& player) {
    const RankedGame dealt = playRankedGameAcross(player, c, {kWholeGame});
    const PlayedGame& played = dealt.played;
    auto res = player.submit(c, dealt.game, submissionBody(played.parts, played.score, played.highest));
    EXPECT_TRUE(res && res->status == 201)
        << (res ? res->body : "no answer") << " (dealt seed " << dealt.seed << ")";
    return dealt.game;
}

class WorldBoardOverlayTest : public ::testing::Test {
  protected:
    void launch(const std::string& url, bool headless) {
        world = std::make_unique<WorldLeaderboard>(
            numora::scores::HttplibTransport::forOverlay(url, headless), h.dataDir(),
            [this](int board) { return desktop.localTable(board); });
        desktop.setLeaderboardSource(world.get());
        ASSERT_TRUE(h.launch());
        numora::MessageBridge::shared().setReceiver(&desktop);
        h.wait(1.0);
    }
    void TearDown() override { numora::MessageBridge::shared().setReceiver(nullptr); }
    LeaderboardOverlay* overlay() const {
        return dynamic_cast<LeaderboardOverlay*>(Director::shared().getOverlay());
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> texts;
        for (engine::Node* child : overlay()->getChildren())
            if (auto* label = dynamic_cast<engine::Label*>(child)) texts.push_back(label->getString());
        return texts;
    }
    bool shows(const std::string& text) const {
        const std::vector<std::string> texts = labels();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    // Frames until `done`, with real time for the requests on their threads (at most 20 s).
    bool stepUntilAnswered(const std::function<bool()>& done) {
        for (int i = 0; i < 2000; ++i) {
            h.step(1);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Dark pixels (words) in a box of the picture around `centre`.
    int inkAround(const engine::Image& picture, Vec2 centre, float halfW, float halfH) {
        int ink = 0;
        for (float x = centre.x - halfW; x < centre.x + halfW; x += 1)
            for (float y = centre.y - halfH; y < centre.y + halfH; y += 1) {
                const Color4B c = h.pixelOf(picture, Vec2(x, y));
                if (c.r < 200 && c.g < 200) ++ink;
            }
        return ink;
    }

    AppHarness h;
    numora::DesktopNativeSide desktop;
    std::unique_ptr<WorldLeaderboard> world;
};

TEST_F(WorldBoardOverlayTest, ShowsTheWorldRowsAndOwnRankThenAChosenNameReachesTheServer) {
    Scratch scratch;
    ScoresServer server(scratch.path() + "/scores.sqlite");
    auto c = server.client();
    const Player other = Player::create(*c, "Ada");
    const Player me = Player::create(*c, "Player 4321");
    const int64_t otherGame = playAndSubmit(*c, other);
    const int64_t myGame = playAndSubmit(*c, me);
    // The player's token where the game keeps it.
    fs::create_directories(h.dataDir() + "scores");
    std::ofstream(h.dataDir() + "scores/player.json")
        << "{\"player\":" << me.id << ",\"name\":\"Player 4321\",\"token\":\"" << me.token << "\"}";
    const Json::Value board = parseJson(c->Get("/api/v1/leaderboards/0?limit=10")->body)["entries"];
    ASSERT_EQ(board.size(), 2u);
    const int mine = board[0]["game"].asInt64() == myGame ? 0 : 1;
    ASSERT_EQ(board[1 - mine]["game"].asInt64(), otherGame);

    // As in a window: the overlay opens at once on "Loading...", the rows come at a later frame.
    launch("http://127.0.0.1:" + std::to_string(server.port()), false);
    h.layer().getFWHelper().openLeaderboard(0);
    ASSERT_NE(overlay(), nullptr);
    EXPECT_TRUE(overlay()->getTable().rows.empty());
    EXPECT_EQ(overlay()->getTable().emptyMessage, WorldLeaderboard::kLoading);
    ASSERT_TRUE(stepUntilAnswered([&] { return !overlay()->getTable().rows.empty(); }));
    const numora::LeaderboardTable& table = overlay()->getTable();
    EXPECT_EQ(table.title, "World best scores");
    EXPECT_TRUE(table.note.empty());
    ASSERT_EQ(table.rows.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(table.rows[i].rank, i + 1);
        EXPECT_EQ(table.rows[i].value, std::to_string(board[i]["value"].asInt64()));
        EXPECT_EQ(table.rows[i].name, board[i]["name"].asString());
        EXPECT_EQ(table.rows[i].marked, i == mine);
    }
    const std::string own = "You: #" + std::to_string(mine + 1) + ", " + table.rows[mine].value;
    EXPECT_EQ(table.own, own);
    for (const std::string& text : {std::string("World best scores"), std::string("Ada"),
                                    std::string("Player 4321"), own, std::string("Name: Player 4321")})
        EXPECT_TRUE(shows(text)) << text;

    // On the picture: the player's own row under the light band, the other on the panel's white,
    // words in both, and the own line under the rows.
    const engine::Image picture = h.picture();
    const Vec2 mineAt = overlay()->rowCentre(mine), otherAt = overlay()->rowCentre(1 - mine);
    EXPECT_EQ(h.pixelOf(picture, Vec2(mineAt.x + 10, mineAt.y + 11)), kMarkedBand);
    EXPECT_EQ(h.pixelOf(picture, Vec2(otherAt.x + 10, otherAt.y + 11)), kPanelWhite);
    EXPECT_GT(inkAround(picture, Vec2(otherAt.x + 80, otherAt.y), 45, 8), 20) << "the other's name";
    EXPECT_GT(inkAround(picture, Vec2(mineAt.x - 80, mineAt.y), 25, 8), 20) << "the player's value";
    EXPECT_EQ(inkAround(picture, overlay()->rowCentre(2), 100, 8), 0) << "no third row";

    // The name: tapped, typed, refused by the same check as the server's, then taken.
    ASSERT_NE(overlay()->getNameButton(), nullptr);
    h.tapNode(overlay()->getNameButton());
    h.step(1);
    ASSERT_TRUE(overlay()->isEditingName());
    EXPECT_TRUE(engine::EventDispatcher::shared().isTextInputActive());
    EXPECT_EQ(overlay()->getTypedName(), "Player 4321");
    for (int i = 0; i < 4; ++i) h.releaseKey(engine::KeyCode::BACKSPACE);
    engine::EventDispatcher::shared().queueTextInput(" ");
    engine::EventDispatcher::shared().queueTextInput("Zoe");
    h.step(1);
    EXPECT_EQ(overlay()->getTypedName(), "Player  Zoe");
    h.releaseKey(engine::KeyCode::ENTER);
    ASSERT_TRUE(stepUntilAnswered([&] { return overlay()->getNameStatus() != "Saving..."; }));
    EXPECT_EQ(overlay()->getNameStatus(), "The name starts with a space or has two in a row");
    EXPECT_TRUE(overlay()->isEditingName()) << "a refused name can be mended";
    for (int i = 0; i < 4; ++i) h.releaseKey(engine::KeyCode::BACKSPACE);
    engine::EventDispatcher::shared().queueTextInput("Zoë");
    h.releaseKey(engine::KeyCode::ENTER);
    ASSERT_TRUE(stepUntilAnswered([&] { return !overlay()->isEditingName(); }));
    EXPECT_FALSE(engine::EventDispatcher::shared().isTextInputActive());
    EXPECT_NE(overlay(), nullptr) << "Enter saves the name, it does not close the board";
    EXPECT_TRUE(shows("Name: Player Zoë"));
    EXPECT_EQ(overlay()->getTable().rows[mine].name, "Player Zoë") << "the own row goes by the new name";
    auto mineNow = c->Get("/api/v1/players/me/entries", me.auth());
    ASSERT_TRUE(mineNow && mineNow->status == 200);
    EXPECT_EQ(parseJson(mineNow->body)["name"].asString(), "Player Zoë");
    EXPECT_EQ(parseJson(readFile(h.dataDir() + "scores/player.json"))["name"].asString(), "Player Zoë");

    // Escape leaves the field with the name as it was, and the board open; a second one closes it.
    h.tapNode(overlay()->getNameButton());
    engine::EventDispatcher::shared().queueTextInput("xyz");
    h.releaseKey(engine::KeyCode::BACK);
    h.step(1);
    ASSERT_NE(overlay(), nullptr);
    EXPECT_FALSE(overlay()->isEditingName());
    EXPECT_EQ(world->playerName(), "Player Zoë");
    h.releaseKey(engine::KeyCode::BACK);
    h.step(2);
    EXPECT_EQ(overlay(), nullptr);
    EXPECT_EQ(server.stop(), 0);
}

TEST_F(WorldBoardOverlayTest, AServerThatDoesNotAnswerGivesThisComputersBoardWithANote) {
    int port = 0;
    {
        // A port that was free a moment ago, with nobody on it now.
        Scratch scratch;
        ScoresServer gone(scratch.path() + "/scores.sqlite");
        port = gone.port();
        EXPECT_EQ(gone.stop(), 0);
    }
    desktop.leaderboard().submit(0, 450);
    // Headless, the board is waited for within the frame that opens it.
    launch("http://127.0.0.1:" + std::to_string(port), true);
    h.layer().getFWHelper().openLeaderboard(0);
    h.step(2);
    ASSERT_NE(overlay(), nullptr);
    const numora::LeaderboardTable& table = overlay()->getTable();
    EXPECT_EQ(table.title, "Best scores");
    EXPECT_EQ(table.note, WorldLeaderboard::kUnreachable);
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].value, "450");
    EXPECT_TRUE(shows(WorldLeaderboard::kUnreachable));
    EXPECT_EQ(overlay()->getNameButton(), nullptr) << "no name to change without the server";
    // The note is drawn under the rows, in the middle of the panel's bottom.
    const engine::Image picture = h.picture();
    const Vec2 lastRow = overlay()->rowCentre(9);
    EXPECT_GT(inkAround(picture, Vec2(lastRow.x, lastRow.y - 27), 60, 6), 20);
    EXPECT_GT(inkAround(picture, Vec2(lastRow.x - 80, overlay()->rowCentre(0).y), 25, 8), 20) << "450";
}

}  // namespace
}  // namespace scorestest
