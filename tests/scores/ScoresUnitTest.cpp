// The scores service's parts on their own: names, rates, seeds, the submission body, the lines
// to and from a verifier, the store.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include <sqlite3.h>

#include "scores/NameCheck.h"
#include "scores/PlayerToken.h"
#include "scores/RateLimiter.h"
#include "scores/SeedChain.h"
#include "scores/SqliteStore.h"
#include "scores/SubmissionRequest.h"
#include "scores/VerifyJob.h"

namespace numora::scores {
namespace {

TEST(NameCheckTest, AcceptsPrintableNamesAndRefusesTheRest) {
    struct Case {
        const char* name;
        bool ok;
    };
    // Length is counted in characters, not bytes: 24 pass and 25 are refused. The byte escapes
    // spell out UTF-8 by hand, since most of these are either invisible in an editor or not valid
    // text at all.
    const Case cases[] = {
        {"Ana", true},
        {"Zoë", true},
        {"小明", true},
        {"a b c", true},
        {"123456789012345678901234", true},
        {"1234567890123456789012345", false},  // 25 characters
        {"", false},
        {" Ana", false},
        {"Ana ", false},
        {"A  na", false},
        {"A\tna", false},
        {"A\nna", false},
        {"A\x7F", false},
        {"A\xC2\x85", false},         // C1 control
        {"A\xE2\x80\xAE", false},     // right-to-left override
        {"A\xE2\x80\x8B", false},     // zero-width space
        {"A\xEF\xBB\xBF", false},     // byte order mark
        {"\xC0\xAF", false},          // overlong '/'
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
        {"\xE2\x82", false},          // cut short
        {"\xEF\xBF\xBF", false},      // a non-character
        {"\xEE\x80\x80", false},      // private use
    };
    // checkName() returns an empty string for a name it accepts, so empty() has to equal `ok`.
    for (const Case& c : cases) EXPECT_EQ(checkName(c.name).empty(), c.ok) << c.name;
    // The explicit length of 3 keeps the NUL inside the string. Built from the bare literal, the
    // name would end at "A" and be accepted.
    EXPECT_EQ(checkName(std::string("A\0B", 3)).empty(), false);
}

TEST(RateLimiterTest, LetsABurstThroughThenTheRate) {
    RateLimiter limiter(60, 3);  // one a second, three at once
    // The time is passed to each call, so the test steps through seconds and a whole hour without
    // sleeping.
    const auto t0 = RateLimiter::Clock::now();
    int wait = 0;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.allow("a", wait, t0));
    EXPECT_FALSE(limiter.allow("a", wait, t0));
    // At 60 a minute one request is earned back each second, so with the burst of three just used
    // up the wait reported is 1.
    EXPECT_EQ(wait, 1);
    EXPECT_TRUE(limiter.allow("b", wait, t0)) << "keys are limited on their own";
    EXPECT_TRUE(limiter.allow("a", wait, t0 + std::chrono::milliseconds(1000)));
    // The request earned during the first second was spent by the call before; 100 ms more earn
    // only a tenth of one.
    EXPECT_FALSE(limiter.allow("a", wait, t0 + std::chrono::milliseconds(1100)));
    // A long pause refills no more than the burst.
    const auto later = t0 + std::chrono::hours(1);
    // An hour at one a second would add up to 3600 requests, but only the burst of three may be
    // let through at once.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.allow("a", wait, later));
    EXPECT_FALSE(limiter.allow("a", wait, later));
}

TEST(SeedChainTest, FirstPartIsTheDealtSeedAndLaterOnesDifferPerPartAndGame) {
    EXPECT_EQ(partSeed(1234, 1), 1234u);
    std::set<uint64_t> seen;
    // 0 and ~0 are the ends of the 64-bit range, where a weak mix or a wrap-around would be
    // likeliest to repeat a seed.
    for (uint64_t dealt : {0ull, 1ull, 1234ull, ~0ull})
        for (int part = 1; part <= 50; ++part) seen.insert(partSeed(dealt, part));
    // A set drops duplicates, so 200 values remain only if no two of the 4 x 50 pairs of dealt
    // seed and part share a seed.
    EXPECT_EQ(seen.size(), 4u * 50u);
    // The derivation must be repeatable: a game resumed at part 2 has to get the same seed
    // wherever it is computed from the dealt one.
    EXPECT_EQ(partSeed(99, 7), partSeed(99, 7));
}

TEST(PlayerTokenTest, TokensAreFreshWellFormedAndOnlyTheirHashIsKept) {
    const std::string a = newPlayerToken(), b = newPlayerToken();
    EXPECT_NE(a, b);
    EXPECT_TRUE(isWellFormedToken(a));
    // One character short, though each remaining character is still valid.
    EXPECT_FALSE(isWellFormedToken(a.substr(1)));
    // The right length, but G lies just past the hexadecimal digits.
    EXPECT_FALSE(isWellFormedToken(std::string(64, 'G')));
    // The standard SHA-256 test value for "abc", in lower-case hex. It pins the stored form: with
    // another hash or letter case, tokens already handed out would no longer match the hashes kept
    // for them.
    EXPECT_EQ(hashPlayerToken("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(SubmissionRequestTest, ReadsOnlyWellFormedBodies) {
    SubmissionRequest r;
    std::string error;
    ASSERT_TRUE(r.parse(R"({"score":12,"highest":5,"parts":[{"number":1,"recording":"x"}]})", error))
        << error;
    EXPECT_EQ(r.score, 12);
    EXPECT_EQ(r.highest, 5);
    ASSERT_EQ(r.parts.size(), 1u);
    EXPECT_EQ(r.parts[0].recording, "x");
    // After the first three, each body strays from the good one in a single way: no parts, a score
    // in quotes, a part without its recording, a key given twice, text after the closing brace.
    for (const char* bad : {"", "[]", "{", R"({"score":1,"highest":1,"parts":[]})",
                            R"({"score":"1","highest":1,"parts":[{"number":1,"recording":"x"}]})",
                            R"({"score":1,"highest":1,"parts":[{"number":1}]})",
                            R"({"score":1,"score":2,"highest":1,"parts":[{"number":1,"recording":"x"}]})",
                            R"({"score":1,"highest":1,"parts":[{"number":1,"recording":"x"}]} trailing)"}) {
        EXPECT_FALSE(r.parse(bad, error)) << bad;
    }
}

// A job goes to a verifier and comes back as it was; a line that is not a job is refused.
TEST(VerifyJobTest, ALineReadsBackAsTheJobAndAnyOtherLineIsRefused) {
    // The values are chosen to be hard to carry: the largest 64-bit seed, a recording with a
    // newline and quotes, and a non-ASCII one.
    VerifyJob job{18446744073709551615ull, 1234, 10, {{1, "numora-recording 1\nline \"two\""}, {2, "é"}}};
    const std::string line = job.toLine();
    // The newline inside the first recording must come out escaped; a raw one would cut the job in
    // two for a reader that takes it line by line.
    EXPECT_EQ(line.find('\n'), std::string::npos) << "one job, one line";
    VerifyJob back;
    std::string error;
    ASSERT_TRUE(back.parseLine(line, error)) << error;
    EXPECT_EQ(back.seed, job.seed);
    EXPECT_EQ(back.score, 1234);
    EXPECT_EQ(back.highest, 10);
    ASSERT_EQ(back.parts.size(), 2u);
    EXPECT_EQ(back.parts[0].number, 1);
    EXPECT_EQ(back.parts[0].recording, job.parts[0].recording);
    EXPECT_EQ(back.parts[1].recording, "é");

    // Valid parts shared by the cases, so that a line is refused for the fault it is meant to show
    // and not for its parts.
    const std::string parts = R"("parts":[{"number":1,"recording":"x"}])";
    // 40 nested arrays around a 1: well-formed JSON, refused for its depth alone and with the same
    // error as text that does not parse.
    std::string deep = "1";
    for (int i = 0; i < 40; ++i) deep = "[" + deep + "]";
    struct Case {
        std::string line, error;
    };
    // The exact error is compared, so changing a message means changing it here too. A seed must
    // be a decimal string without sign or leading zero, at most 18446744073709551615; the case
    // ending in 616 is one past that.
    const std::vector<Case> cases = {
        {"", "not a JSON object"},
        {"[1]", "not a JSON object"},
        {R"({"seed":"1","seed":"2","score":1,"highest":1,)" + parts + "}", "not a JSON object"},
        {R"({"seed":"1","score":1,"highest":1,"deep":)" + deep + "," + parts + "}", "not a JSON object"},
        {R"({"seed":1,"score":1,"highest":1,)" + parts + "}", "no seed"},
        {R"({"seed":"01","score":1,"highest":1,)" + parts + "}", "no seed"},
        {R"({"seed":"18446744073709551616","score":1,"highest":1,)" + parts + "}", "no seed"},
        {R"({"seed":"12x","score":1,"highest":1,)" + parts + "}", "no seed"},
        {R"({"seed":"-1","score":1,"highest":1,)" + parts + "}", "no seed"},
        {R"({"seed":"1","score":"1","highest":1,)" + parts + "}", "no score or highest number"},
        {R"({"seed":"1","score":1,"highest":1})", "no parts"},
        {R"({"seed":"1","score":1,"highest":1,"parts":[{"number":1}]})", "a part is not {number, recording}"},
        {R"({"seed":"1","score":1,"highest":1,"parts":[{"number":"1","recording":"x"}]})",
         "a part is not {number, recording}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        VerifyJob refused;
        std::string why;
        EXPECT_FALSE(refused.parseLine(c.line, why));
        EXPECT_EQ(why, c.error);
    }
}

// Gives each test a new store in a folder of its own, named by process and test so that runs side
// by side do not share a database.
class SqliteStoreTest : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("numora-store-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "scores.sqlite").string();
        std::string error;
        store_ = SqliteStore::open(path_, 2, error);
        ASSERT_TRUE(store_) << error;
    }
    void TearDown() override {
        // The store is let go before its folder is removed, so the database is not deleted under
        // an open connection.
        store_.reset();
        std::filesystem::remove_all(dir_);
    }
    // An accepted game for a new player with these values.
    int64_t accepted(int64_t score, int64_t highest) {
        // The counter keeps the token hashes apart; a repeated hash would give no player, and
        // `*player` below would have nothing to read.
        auto player = store_->createPlayer("p" + std::to_string(next_), "hash" + std::to_string(next_), "t");
        ++next_;
        auto game = store_->createGame(*player, 1, "t");
        EXPECT_TRUE(store_->claimGame(*game));
        EXPECT_TRUE(
            store_->acceptGame(*game, *player, score, highest, "2026-12-25T10:00:00Z", "0.1.0", "{}"));
        return *game;
    }
    std::filesystem::path dir_;
    std::string path_;
    std::unique_ptr<SqliteStore> store_;
    int next_ = 0;
};

TEST_F(SqliteStoreTest, RanksFollowTheValueThenTheEarlierGame) {
    // By score the order is b (300), d (200), then a and c, tied at 100. Both have the same
    // acceptance time, so the lower game number puts a first.
    const int64_t a = accepted(100, 7), b = accepted(300, 7), c = accepted(100, 9), d = accepted(200, 6);
    auto top = store_->top(0, 10);
    ASSERT_TRUE(top);
    std::vector<int64_t> order;
    for (const BoardEntry& e : *top) order.push_back(e.game);
    EXPECT_EQ(order, (std::vector<int64_t>{b, d, a, c}));
    for (std::size_t i = 0; i < top->size(); ++i) {
        EXPECT_EQ((*top)[i].rank, static_cast<int64_t>(i) + 1);
        EXPECT_EQ(store_->rankOf(0, (*top)[i].game), (*top)[i].rank);
    }
    // Board 1 ranks by the highest number: c has 9, a and b tie at 7 with a dealt first, and d has
    // 6.
    EXPECT_EQ(store_->rankOf(1, c), 1);
    EXPECT_EQ(store_->rankOf(1, a), 2);
    EXPECT_EQ(store_->rankOf(1, b), 3);
    EXPECT_EQ(store_->rankOf(1, d), 4);

    int64_t rank = 0;
    // One neighbour on each side of a, which is third: ranks 2 to 4. The game's own rank comes
    // back through `rank`.
    auto around = store_->around(0, a, 1, rank);
    ASSERT_TRUE(around);
    EXPECT_EQ(rank, 3);
    ASSERT_EQ(around->size(), 3u);
    EXPECT_EQ((*around)[0].game, d);
    EXPECT_EQ((*around)[0].rank, 2);
    EXPECT_EQ((*around)[1].game, a);
    EXPECT_EQ((*around)[2].game, c);
    EXPECT_EQ((*around)[2].rank, 4);
    // Nothing stands above the first entry, so the two places are not made up from below: b and
    // the two after it, three in all.
    auto edge = store_->around(0, b, 2, rank);
    ASSERT_TRUE(edge);
    EXPECT_EQ(rank, 1);
    ASSERT_EQ(edge->size(), 3u);
    EXPECT_FALSE(store_->around(0, 999, 2, rank));
}

// Ranks are summed from counts by value and by block of 4096 games: ties across a block's edge.
TEST_F(SqliteStoreTest, TiedEntriesAcrossBlocksOfGamesRankByTheGameDealtFirst) {
    const int64_t first = accepted(50, 3);  // game 1, block 0
    {
        // A second connection plants game 4093 directly, which saves creating thousands of games
        // to reach the edge of a block. The game stays open and has no entry, so it takes no rank;
        // its player 1 is the one made for `first`.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
        // The next games are numbered 4094, 4095 (block 0), 4096, 4097 (block 1), ...
        ASSERT_EQ(sqlite3_exec(db,
                               "INSERT INTO games (id, player_id, seed, state, started_at) VALUES (4093, 1, "
                               "'1', 'open', 't')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    std::vector<int64_t> tied;
    for (int i = 0; i < 5; ++i) tied.push_back(accepted(100, 3));
    const int64_t better = accepted(200, 4);
    // Guards the setup: the five ties must be games 4094 to 4098, two in block 0 and three in
    // block 1, or the edge is not crossed.
    ASSERT_EQ(tied.front(), 4094);
    EXPECT_EQ(store_->rankOf(0, better), 1);
    for (std::size_t i = 0; i < tied.size(); ++i) {
        EXPECT_EQ(store_->rankOf(0, tied[i]), static_cast<int64_t>(i) + 2) << "game " << tied[i];
        // On board 1 `first` ties with these five at 3 and was dealt before them. It takes rank 2
        // behind `better`, so they start at 3 rather than 2.
        EXPECT_EQ(store_->rankOf(1, tied[i]), static_cast<int64_t>(i) + 3) << "game " << tied[i];
    }
    EXPECT_EQ(store_->rankOf(0, first), 7);
    EXPECT_EQ(store_->rankOf(1, first), 2);
    auto top = store_->top(1, 10);
    ASSERT_TRUE(top);
    // The listed order and the rank asked for one game must agree for every entry.
    for (const BoardEntry& e : *top) EXPECT_EQ(store_->rankOf(1, e.game), e.rank) << "game " << e.game;
}

TEST_F(SqliteStoreTest, AGameIsClaimedOnceAndAcceptedOnceAndSurvivesReopening) {
    auto player = store_->createPlayer("Ana", "h", "t");
    ASSERT_TRUE(player);
    EXPECT_FALSE(store_->createPlayer("Ana again", "h", "t")) << "a token hash names one player";
    // The largest 64-bit seed does not fit SQLite's signed integers, so this shows that the store
    // keeps it whole; it is read back after the reopening.
    auto game = store_->createGame(*player, 18446744073709551615ull, "t");
    ASSERT_TRUE(game);
    EXPECT_TRUE(store_->claimGame(*game));
    EXPECT_FALSE(store_->claimGame(*game));
    // Releasing makes a claimed game claimable again; once accepted, it can be neither claimed nor
    // accepted a second time.
    EXPECT_TRUE(store_->releaseGame(*game));
    EXPECT_TRUE(store_->claimGame(*game));
    EXPECT_TRUE(store_->acceptGame(*game, *player, 500, 9, "2026-12-25T10:00:00Z", "0.1.0", "the record"));
    EXPECT_FALSE(store_->claimGame(*game));
    EXPECT_FALSE(store_->acceptGame(*game, *player, 500, 9, "2026-12-25T10:00:00Z", "0.1.0", "again"));

    // Closed first, so that what follows is read from the file and not from anything the old store
    // held in memory.
    store_.reset();
    std::string error;
    store_ = SqliteStore::open(path_, 1, error);
    ASSERT_TRUE(store_) << error;
    EXPECT_EQ(store_->integrityCheck(), "ok");
    auto g = store_->game(*game);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->seed, 18446744073709551615ull);
    EXPECT_EQ(g->state, "accepted");
    // Still the first text: the refused second acceptance must not have replaced it with "again".
    EXPECT_EQ(store_->recordOf(*game), "the record");
    auto mine = store_->entriesOf(*player, 10);
    ASSERT_TRUE(mine);
    ASSERT_EQ(mine->size(), 1u);
    EXPECT_EQ((*mine)[0].score, 500);
    EXPECT_EQ((*mine)[0].scoreRank, 1);
    EXPECT_EQ(store_->playerByTokenHash("h")->name, "Ana");
}

}  // namespace
}  // namespace numora::scores
