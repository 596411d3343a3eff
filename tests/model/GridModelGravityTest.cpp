/*
 * Checks how tiles fall, how the top row is refilled and how new numbers are drawn. Gravity moves
 * tiles down one row a step and a refill fills holes in the top row only, so a board with holes
 * fills up by repeating the two until both return false. New ids count up from the last one handed
 * out. Where exact numbers matter, the draws are scripted into the shared random source before the
 * call that uses them.
 */
#include <string>

#include "GridModelFixture.h"

using namespace modeltest;

TEST_F(GridModelTest, GravityLetsEachStackFallOneRowPerStep) {
    model.createTutorial();
    // Column 0 from the bottom: [empty, 6, 11, empty, 21].
    model.deleteCells({1, 16});
    ASSERT_EQ(column(0), (std::vector<int>{0, 6, 11, 0, 21}));
    // One step moves both stacks: 6 and 11 drop into row 0 and row 1, and 21 drops from row 4 to
    // row 3. The next step closes the gap left at row 2.
    EXPECT_TRUE(model.updateCellsForGravity(true));
    EXPECT_EQ(column(0), (std::vector<int>{6, 11, 0, 21, 0}));
    EXPECT_TRUE(model.updateCellsForGravity(true));
    EXPECT_EQ(column(0), (std::vector<int>{6, 11, 21, 0, 0}));
    EXPECT_FALSE(model.updateCellsForGravity(true));
    EXPECT_EQ(model.getNumberForCellId(21), 1);  // numbers travel with their ids
}

TEST_F(GridModelTest, GravityOfPartOfTheBoardKeepsTheTopRow) {
    model.createTutorial();
    // Id 18 lies at (2, 3), right below the top row. Only 23 could fill that hole, and with false
    // it stays put, so nothing moves.
    model.deleteCells({18});
    EXPECT_FALSE(model.updateCellsForGravity(false));
    EXPECT_EQ(column(2), (std::vector<int>{3, 8, 13, 0, 23}));
    // With row 1 open as well, 13 falls from row 2, while the hole below 23 remains.
    model.deleteCells({8});
    EXPECT_TRUE(model.updateCellsForGravity(false));
    EXPECT_EQ(column(2), (std::vector<int>{3, 13, 0, 0, 23}));
}

TEST_F(GridModelTest, FullAndEmptyBoards) {
    EXPECT_EQ(model.getLowestZeroesYIndexes(), (std::vector<int>{0, 0, 0, 0, 0}));
    model.createTutorial();
    EXPECT_FALSE(model.updateCellsForGravity(true));
    EXPECT_FALSE(model.generateNewRowIfNeeded());
    EXPECT_EQ(model.getLowestZeroesYIndexes(), (std::vector<int>{-1, -1, -1, -1, -1}));
    EXPECT_EQ(model.getLastCellId(), 25);
    // Column 2 loses rows 1 and 2, column 4 rows 0 and 4; the lowest hole of each is reported, and
    // -1 stands for a full column.
    model.deleteCells({8, 13, 5, 25});
    EXPECT_EQ(model.getLowestZeroesYIndexes(), (std::vector<int>{-1, -1, 1, -1, 0}));
}

TEST_F(GridModelTest, ExecuteJobsFillsAnEmptyBoardInIdOrder) {
    // Scripted draws: the numbers must land on the ids in draw order.
    engine::Random::shared().script(
        {0, 50, 80, 99, 49, 79, 100, 151, 282, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // The 25 scripted draws must be used up exactly, one for each cell. No number above 3 turns
    // up, so the 50/30/20 weights hold throughout: 0 to 49 gives 1, 50 to 79 gives 2, 80 to 99
    // gives 3. The draw 282 counts as 82 and gives 3.
    model.executeJobs();
    EXPECT_EQ(engine::Random::shared().scriptedLeft(), 0u);
    const int expectedNumbers[25] = {1, 2, 3, 3, 1, 2, 1, 2, 3, 1, 1, 1, 1,
                                     1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            int id = 5 * y + x + 1;
            EXPECT_EQ(model.getCellIdForPosition(at(x, y)), id);
            EXPECT_EQ(model.getNumberForCellId(id), expectedNumbers[id - 1]) << "id " << id;
        }
    }
    EXPECT_EQ(model.getLastCellId(), 25);
    EXPECT_EQ(model.getHigherCellNumber(), 3);
}

TEST_F(GridModelTest, ColumnOneRefillsAsTheBoardViewDrivesIt) {
    model.createTutorial();
    model.deleteCells({2, 7});
    const std::vector<int> column0 = column(0);
    std::vector<std::string> steps;
    std::vector<std::vector<int>> columns;
    // The bound ends the loop even if the model never settles; the step list then fails the test.
    for (int guard = 0; guard < 20; ++guard) {
        // The refill comes first but does nothing while 22 still fills the top of column 1, so the
        // run opens with gravity. Each fall then frees the top cell for one new id, 26 and later
        // 27.
        if (model.generateNewRowIfNeeded()) {
            steps.push_back("refill");
        } else if (model.updateCellsForGravity(true)) {
            steps.push_back("gravity");
        } else {
            break;
        }
        columns.push_back(column(1));
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"gravity", "refill", "gravity", "refill"}));
    EXPECT_EQ(columns,
              (std::vector<std::vector<int>>{
                  {0, 12, 17, 22, 0}, {0, 12, 17, 22, 26}, {12, 17, 22, 26, 0}, {12, 17, 22, 26, 27}}));
    EXPECT_EQ(column(0), column0);
    EXPECT_EQ(model.getLastCellId(), 27);
}

// Every h: scan r over 0..99 through the random source and compare how many draws give each
// number with the percentages of the weight table; numbers must not go down as r grows.
TEST_F(GridModelTest, NewNumbersFollowTheWeightsOfTheHigherNumber) {
    // Entry i is how many of the 100 draws give the number i + 1, so each row adds up to 100. From
    // 6 to 11 the row has two entries fewer than the higher number: 6 can bring at most a 4, 11 at
    // most a 9.
    const std::vector<int> small = {50, 30, 20};
    const struct {
        int higher;
        std::vector<int> weights;
    } tables[] = {
        {0, small},
        {1, small},
        {3, small},
        {4, small},
        {5, small},
        {6, {48, 28, 16, 8}},
        {7, {46, 26, 14, 8, 6}},
        {8, {44, 24, 13, 8, 6, 5}},
        {9, {42, 23, 12, 8, 6, 5, 4}},
        {10, {41, 22, 11, 8, 6, 5, 4, 3}},
        {11, {40, 21, 11, 8, 6, 5, 4, 3, 2}},
        {12, small},
        {13, small},
        {40, small},
    };
    auto& random = engine::Random::shared();
    for (const auto& t : tables) {
        model.setHigherCellNumber(t.higher);
        std::vector<int> counts(t.weights.size(), 0);
        int previous = 1;
        for (uint32_t r = 0; r < 100; ++r) {
            // The draw is reduced modulo 100: a large value with the same remainder gives the same number.
            random.script({r, r + 4294967100u});
            // The two calls name different columns for most r, so equal results also show that the
            // column has no influence on the number.
            int number = model.generateNumberForColumn(static_cast<int>(r % 5));
            ASSERT_EQ(model.generateNumberForColumn(0), number) << "h " << t.higher << " r " << r;
            ASSERT_GE(number, previous) << "h " << t.higher << " r " << r;
            // Together with the check above, which starts from 1, this keeps the index into counts
            // within range.
            ASSERT_LE(number, static_cast<int>(t.weights.size())) << "h " << t.higher << " r " << r;
            previous = number;
            ++counts[static_cast<size_t>(number - 1)];
        }
        EXPECT_EQ(counts, t.weights) << "h " << t.higher;
    }
}

TEST_F(GridModelTest, ThresholdsOfTheSixTable) {
    model.setHigherCellNumber(6);
    // The weights 48, 28, 16 and 8 add up to limits at 48, 76 and 92; the cases take the last draw
    // before each limit and the first one on it.
    const int cases[][2] = {{47, 1}, {48, 2}, {75, 2}, {76, 3}, {91, 3}, {92, 4}, {99, 4}};
    for (const auto& c : cases) {
        engine::Random::shared().script({static_cast<uint32_t>(c[0])});
        EXPECT_EQ(model.generateNumberForColumn(2), c[1]) << "r " << c[0];
    }
}

TEST_F(GridModelTest, RefillHandsOutIdsLeftToRightAndRaisesTheHigherNumber) {
    model.createTutorial();
    model.deleteCells({21, 23, 25});
    // Set below the 3 about to be drawn, so that the refill has something to raise.
    model.setHigherCellNumber(2);
    // Draws in column order: 85 -> 3 (x = 0), 10 -> 1 (x = 2), 60 -> 2 (x = 4).
    engine::Random::shared().script({85, 10, 60});
    EXPECT_TRUE(model.generateNewRowIfNeeded());
    EXPECT_EQ(model.getIdGridRowForYIndex(4), (std::vector<int>{26, 22, 27, 24, 28}));
    EXPECT_EQ(model.getNumberForCellId(26), 3);
    EXPECT_EQ(model.getNumberForCellId(27), 1);
    EXPECT_EQ(model.getNumberForCellId(28), 2);
    EXPECT_EQ(model.getLastCellId(), 28);
    EXPECT_EQ(model.getHigherCellNumber(), 3);
    EXPECT_EQ(model.getHighestNumberEverReached(), 3);
}
