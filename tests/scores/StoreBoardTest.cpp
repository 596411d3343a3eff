// Both stores read the boards the same way: built twice, on SQLite and on a PostgreSQL server of
// the test's own. Every entry's rank and neighbourhood agree with the board read from the top.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PostgresCluster.h"
#include "scores/ScoreStore.h"

namespace scorestest {
namespace {

using numora::scores::BoardEntry;
using numora::scores::ScoreStore;

#ifdef SCORES_ON_POSTGRESQL
// The folder goes unused here; the name alone picks the database, which is why the fixture derives
// it from the test's name.
std::string databaseFor(const std::string&, const std::string& name) { return freshPostgresDatabase(name); }
#else
// The folder is expected to end in a slash already, as the one built in SetUp does.
std::string databaseFor(const std::string& folder, const std::string& name) {
    return folder + name + ".sqlite";
}
#endif

// What a test put into the store, kept on its side so that the expected boards can be worked out
// without asking the store.
struct Played {
    int64_t game, player, score, highest;
    std::string name;
};

// Every test gets an empty store of its own, so boards can be compared entry by entry and in full.
// accept() fills the store and `played_` together, in the order the games were created, and the
// expected order is computed from `played_`.
class StoreBoardTest : public testing::Test {
  protected:
    void SetUp() override {
        const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
        folder_ = std::filesystem::temp_directory_path().string() + "/numora-boards-" +
                  std::to_string(getpid()) + "-" + test + "/";
        // Process numbers get reused, so a folder left by an earlier run that died could bear the
        // same name; its database would add entries nobody expects.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        // PostgreSQL folds unquoted names to lower case, so a lower-case name means the same
        // database quoted or not. The lambda takes unsigned char because std::tolower is undefined
        // for negative values.
        std::string lower = test;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        std::string error;
        store_ = ScoreStore::open(databaseFor(folder_, lower), 2, error);
        ASSERT_TRUE(store_) << error;
    }
    void TearDown() override {
        // The store is closed first, since on SQLite its file lies in the folder being removed.
        store_.reset();
        std::filesystem::remove_all(folder_);
    }
    // An accepted game of a new player.
    Played accept(int64_t score, int64_t highest) {
        // The count of games so far makes the name and hash unique: the first player is "player
        // 0", the next "player 1". The steps follow a game's life, with the claim coming before
        // the acceptance. A failed step is reported and value_or(0) lets the function go on, as
        // gtest's ASSERT macros can't be used in one that returns a value.
        const std::string n = std::to_string(played_.size());
        auto player = store_->createPlayer("player " + n, "hash " + n, "t");
        EXPECT_TRUE(player);
        auto game = store_->createGame(player.value_or(0), 1, "t");
        EXPECT_TRUE(game);
        EXPECT_TRUE(store_->claimGame(game.value_or(0)));
        EXPECT_TRUE(store_->acceptGame(game.value_or(0), player.value_or(0), score, highest,
                                       "2026-12-25T10:00:00Z", "0.1.0", "{}"));
        played_.push_back({game.value_or(0), player.value_or(0), score, highest, "player " + n});
        return played_.back();
    }

    std::string folder_;
    std::unique_ptr<ScoreStore> store_;
    std::vector<Played> played_;
};

// Ties on both sides of most entries, at the top and at the bottom of each board.
TEST_F(StoreBoardTest, EveryEntrysRankAndNeighbourhoodAgreeWithTheBoardFromTheTop) {
    // Pairs of score and highest number. By score the last game leads with 400, followed by two at
    // 300, two at 200, five at 100 and two at 50. By highest number the order is quite different,
    // so mixing up the two boards would show.
    const std::vector<std::pair<int64_t, int64_t>> values = {
        {300, 7}, {100, 7}, {100, 9}, {200, 6}, {100, 7}, {300, 9},
        {50, 6},  {100, 7}, {200, 8}, {50, 6},  {100, 5}, {400, 5},
    };
    for (auto [score, highest] : values) accept(score, highest);

    for (int board : {0, 1}) {
        SCOPED_TRACE("board " + std::to_string(board));
        // The board from the top: best value first, between equals the game started first.
        std::vector<Played> expected = played_;
        std::stable_sort(expected.begin(), expected.end(), [board](const Played& a, const Played& b) {
            // The first and sixth games both scored 300; the lower game number wins the tie, which
            // puts them at ranks 2 and 3 behind the 400.
            const int64_t va = board == 0 ? a.score : a.highest, vb = board == 0 ? b.score : b.highest;
            return va != vb ? va > vb : a.game < b.game;
        });
        auto top = store_->top(board, 100);
        ASSERT_TRUE(top);
        ASSERT_EQ(top->size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ((*top)[i].rank, static_cast<int64_t>(i) + 1);
            EXPECT_EQ((*top)[i].game, expected[i].game) << "line " << i + 1;
            EXPECT_EQ((*top)[i].value, board == 0 ? expected[i].score : expected[i].highest);
            EXPECT_EQ((*top)[i].name, expected[i].name);
        }
        auto firstFour = store_->top(board, 4);
        ASSERT_TRUE(firstFour);
        // Four cuts through a tie on both boards: ranks 4 and 5 both score 200, and ranks 4 to 7
        // all have 7 as their highest number. The shorter reading must break the tie as the longer
        // one does.
        ASSERT_EQ(firstFour->size(), 4u);
        EXPECT_EQ((*firstFour)[3].game, (*top)[3].game);

        for (std::size_t at = 0; at < top->size(); ++at) {
            const int64_t game = (*top)[at].game;
            EXPECT_EQ(store_->rankOf(board, game), static_cast<int64_t>(at) + 1) << "game " << game;
            // Radius 0 is the entry alone, and 20 is more than the twelve entries, so it must
            // return the whole board from any position.
            for (int radius : {0, 1, 2, 3, 20}) {
                SCOPED_TRACE("game " + std::to_string(game) + ", radius " + std::to_string(radius));
                int64_t rank = 0;
                auto around = store_->around(board, game, radius, rank);
                ASSERT_TRUE(around);
                EXPECT_EQ(rank, static_cast<int64_t>(at) + 1);
                // The slice of the board from `radius` above the entry to `radius` below it.
                const std::size_t from = at >= static_cast<std::size_t>(radius) ? at - radius : 0;
                // `to` is one past the last line. At index 1 with radius 3 the slice runs from 0
                // to 5, five lines; at index 11 with radius 2 it runs from 9 to 12, three lines.
                // Near an edge the slice gets shorter and isn't filled up from the other side.
                const std::size_t to = std::min(top->size(), at + radius + 1);
                ASSERT_EQ(around->size(), to - from);
                for (std::size_t i = from; i < to; ++i) {
                    const BoardEntry& got = (*around)[i - from];
                    EXPECT_EQ(got.rank, (*top)[i].rank);
                    EXPECT_EQ(got.game, (*top)[i].game);
                    EXPECT_EQ(got.name, (*top)[i].name);
                    EXPECT_EQ(got.value, (*top)[i].value);
                    EXPECT_EQ(got.at, (*top)[i].at);
                }
            }
        }
        int64_t rank = 0;
        // The number lies far beyond the twelve games created. Both calls must come back empty,
        // and what `rank` holds afterwards is not looked at.
        EXPECT_FALSE(store_->around(board, 999999, 2, rank)) << "a game with no entry";
        EXPECT_FALSE(store_->rankOf(board, 999999));
    }

    // A player's own entries carry their ranks on both boards.
    for (const Played& p : played_) {
        // accept() makes a new player for each game, so exactly one entry comes back despite the
        // limit of 10. Its two ranks are compared with rankOf, which the loop above has already
        // checked against the full boards.
        auto mine = store_->entriesOf(p.player, 10);
        ASSERT_TRUE(mine);
        ASSERT_EQ(mine->size(), 1u);
        EXPECT_EQ((*mine)[0].game, p.game);
        EXPECT_EQ((*mine)[0].score, p.score);
        EXPECT_EQ((*mine)[0].highest, p.highest);
        EXPECT_EQ((*mine)[0].scoreRank, store_->rankOf(0, p.game));
        EXPECT_EQ((*mine)[0].highestRank, store_->rankOf(1, p.game));
    }
}

}  // namespace
}  // namespace scorestest
