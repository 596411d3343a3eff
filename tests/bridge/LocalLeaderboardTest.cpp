/*
 * Follows a score board through its file: scores are submitted, cut to the best ten, written as
 * JSON and read back, also when the file is damaged, unreadable, too large or cannot be written.
 * Tests that need a file put it in place before they build the board. A second LocalLeaderboard
 * built afterwards shows what really reached the disk, as it knows nothing of the first one's
 * submissions. The shared FileUtils does the reading and writing, inside a temporary data folder.
 */
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bridge/LocalLeaderboard.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/LogLines.h"
#include "engine/storage/UnreadableFile.h"
#include "engine/storage/WriteFault.h"
#include "support/TempDir.h"

namespace {

using numora::LocalLeaderboard;
using Entries = std::vector<long long>;
namespace fs = std::filesystem;

class LocalLeaderboardTest : public ::testing::Test {
  protected:
    // A failed ASSERT returns from this function only: the test is marked as failed, but its body
    // goes on.
    void write(const std::string& text) {
        ASSERT_TRUE(files.writeStringToFile(text, LocalLeaderboard::filePath()));
    }
    std::string onDisk() const { return files.getStringFromFile(LocalLeaderboard::filePath()); }
    // The copies of damaged files kept in the data folder, by content.
    std::vector<std::string> keptCopies() const { return keptCopies(dir.path()); }
    // Takes the folder as a parameter so that the table test can look into the folder of one case.
    // Directory order is unspecified, so the result is fit for comparing with at most one copy.
    std::vector<std::string> keptCopies(const std::string& folder) const {
        std::vector<std::string> copies;
        for (const auto& entry : fs::directory_iterator(folder)) {
            // rfind from position 0 can match only at the start of the name, which makes this a
            // prefix test.
            if (entry.path().filename().string().rfind("leaderboard.json.damaged-", 0) == 0)
                copies.push_back(files.getStringFromFile(entry.path().string()));
        }
        return copies;
    }

    testsupport::ScopedWritableDir dir;
    engine::FileUtils& files = engine::FileUtils::shared();
};

TEST_F(LocalLeaderboardTest, TwelveSubmissionsLeaveTheBestTenInMemoryAndOnDisk) {
    LocalLeaderboard board;
    // The scores rise from 100 to 1200, so each one enters at the front; the eleventh pushes out
    // 100 and the twelfth 200.
    for (int i = 1; i <= 12; ++i) ASSERT_TRUE(board.submit(0, i * 100));
    const Entries best = {1200, 1100, 1000, 900, 800, 700, 600, 500, 400, 300};
    EXPECT_EQ(board.entries(0), best);
    // A board without scores is written too, as an empty array.
    EXPECT_EQ(onDisk(), "{\"0\":[1200,1100,1000,900,800,700,600,500,400,300],\"1\":[]}\n");
    EXPECT_EQ(LocalLeaderboard().entries(0), best);
}

// Files a player or a recording may bring: none stops the program, the entries that are whole
// 64-bit numbers are read, and a file with anything else is kept aside before the next score
// replaces it.
TEST_F(LocalLeaderboardTest, ADamagedFileKeepsWhatCanBeReadAndIsKeptAsideBeforeItIsReplaced) {
    // Deep, unclosed nesting, 100000 arrays here and 5000 objects below, must end as a damaged
    // file with no entries and not exhaust the stack.
    std::string deepArray(100000, '[');
    std::string deepObject;
    for (int i = 0; i < 5000; ++i) deepObject += "{\"0\":";
    const struct {
        // A std::string with an explicit length, since the last row contains a zero byte that
        // would cut a C string short.
        std::string text;
        // Expected lists of boards 0 and 1, best first. The smallest 64-bit number is spelled as a
        // subtraction because 9223372036854775808 alone does not fit in long long.
        Entries scores, numbers;
        // True as soon as anything is left out, even if the rest was usable:
        // [800,9.3e18,-1e300,600] yields 800 and 600 and still counts as damaged, and so does a
        // file with an extra member "2".
        bool damaged;
    } cases[] = {
        {"{\"0\":[500,1200],\"1\":[9,7]}\n", {1200, 500}, {9, 7}, false},
        {"{\"0\":[5.0]}", {5}, {}, false},  // a whole number written as a real
        {"{}", {}, {}, false},
        {"{\"0\":[-9223372036854775808,9223372036854775807]}",
         {9223372036854775807LL, -9223372036854775807LL - 1},
         {},
         false},
        {"{\"0\":[1e19]}", {}, {}, true},
        {"18446744073709551615", {}, {}, true},
        {"9.3e18", {}, {}, true},
        {"{\"0\":[9223375400674433980]}", {}, {}, true},
        {"{\"0\":[9223372036854775808, 40]}", {40}, {}, true},
        {"{\"0\":[800,9.3e18,-1e300,600],\"1\":[3]}", {800, 600}, {3}, true},
        {"{\"0\":[1.5,\"2\",null,[3],{\"4\":4},true,7]}", {7}, {}, true},
        {"{\"0\":\"100\",\"1\":[8]}", {}, {8}, true},
        {"{\"0\":[1],\"2\":[5]}", {1}, {}, true},
        {"{\"0\":[1e999]}", {}, {}, true},
        {"[[1,2]]", {}, {}, true},
        {"{\"0\": [5, ", {}, {}, true},
        {deepArray, {}, {}, true},
        {deepObject, {}, {}, true},
        {std::string("\xff\x00{", 3), {}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        // Ends with each pass, so a copy kept aside in one case is not found by the next.
        testsupport::ScopedWritableDir fresh;  // a data folder of its own
        ASSERT_TRUE(files.writeStringToFile(c.text, LocalLeaderboard::filePath()));
        LocalLeaderboard board;
        EXPECT_EQ(board.entries(0), c.scores);
        EXPECT_EQ(board.entries(1), c.numbers);
        EXPECT_NE(board.describe(0), "");
        // This submission replaces the file. It goes to board 1, so board 0 must come through
        // unchanged.
        ASSERT_TRUE(board.submit(1, 42));

        EXPECT_EQ(keptCopies(fresh.path()),
                  c.damaged ? std::vector<std::string>{c.text} : std::vector<std::string>{});
        // What replaced it reads back whole.
        LocalLeaderboard later;
        EXPECT_EQ(later.entries(0), c.scores);
        Entries numbers = c.numbers;
        // With greater, upper_bound finds the first entry below 42, which keeps the list best
        // first: {9,7} becomes {42,9,7}.
        numbers.insert(std::upper_bound(numbers.begin(), numbers.end(), 42, std::greater<>()), 42);
        EXPECT_EQ(later.entries(1), numbers);
    }
}

TEST_F(LocalLeaderboardTest, AFileThatCannotBeReadIsLeftAloneAndSaidOnce) {
    storagetest::LogLines log;
    write("{\"0\":[99999],\"1\":[11]}\n");
    {
        storagetest::UnreadableFile unreadable(dir.path(), LocalLeaderboard::filePath());
        LocalLeaderboard board;
        EXPECT_TRUE(board.entries(0).empty());
        // submit reports false because the unread file may hold good scores, here 99999, that
        // writing would destroy.
        EXPECT_FALSE(board.submit(0, 1284));
        EXPECT_FALSE(board.submit(1, 6));
        EXPECT_EQ(board.entries(0), (Entries{1284}));  // this run's scores are still shown
    }
    // One line for the load and both submissions together.
    EXPECT_EQ(log.count("cannot read " + LocalLeaderboard::filePath()), 1);
    EXPECT_EQ(onDisk(), "{\"0\":[99999],\"1\":[11]}\n");
    EXPECT_TRUE(keptCopies().empty());
    EXPECT_EQ(LocalLeaderboard().entries(0), (Entries{99999}));
}

TEST_F(LocalLeaderboardTest, AFileOverTheLimitIsNotReadAndIsSetAsideWhole) {
    storagetest::LogLines log;
    // Valid JSON padded with blanks to over twice the limit, so size alone is the reason for
    // refusing it.
    const std::string big = "{\"0\":[" + std::string(2 * engine::FileUtils::kRecordFileLimit, ' ') + "7]}";
    write(big);
    LocalLeaderboard board;
    EXPECT_TRUE(board.entries(0).empty());
    EXPECT_EQ(log.count("larger than the 1 MiB a record file may hold"), 1);
    ASSERT_TRUE(board.submit(0, 42));
    EXPECT_EQ(keptCopies(), std::vector<std::string>{big});
    // The 7 in the large file was not merged in; it survives in the copy alone.
    EXPECT_EQ(LocalLeaderboard().entries(0), (Entries{42}));
}

TEST_F(LocalLeaderboardTest, AWriteThatFailsIsOneWarningAndTheScoresStayForTheRun) {
    storagetest::LogLines log;
    LocalLeaderboard board;
    ASSERT_TRUE(board.submit(0, 10));
    {
        storagetest::WriteFault full(ENOSPC);
        EXPECT_FALSE(board.submit(0, 30));
        EXPECT_FALSE(board.submit(1, 5));
    }
    // Two submissions failed, yet the warning appears once.
    EXPECT_EQ(log.count("No space left on device; the scores of this run are kept"), 1);
    EXPECT_EQ(board.entries(0), (Entries{30, 10}));
    // The failed writes left the earlier file intact, with the 10 from before the fault.
    EXPECT_EQ(LocalLeaderboard().entries(0), (Entries{10}));
}

}  // namespace
