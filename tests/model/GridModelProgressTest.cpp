/*
 * Checks the random and the fixed starting board, the test for a remaining move and the score
 * counter. Each test brings the fixture's model into a known state and compares what the getters
 * then report. Points are added before a new board is made, so that the reset of the score shows.
 */
#include <cstdint>
#include <set>

#include "GridModelFixture.h"

using namespace modeltest;

TEST_F(GridModelTest, NewGameFillsTheBoardWithSmallNumbers) {
    for (uint64_t seed : {1u, 2u, 3u, 99u}) {
        engine::Random::shared().seed(seed);
        model.addScoreToCurrentScore(30);
        model.createNewGame();
        EXPECT_EQ(model.getLastCellId(), 25);
        EXPECT_EQ(model.getCurrentScore(), 0);
        EXPECT_EQ(model.getCellNumbers().size(), 25u);
        int largest = 0;
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 5; ++x) {
                int id = model.getCellIdForPosition(at(x, y));
                // Ids start again from 1 with each game and run row by row: (3, 2) gets 5 * 2 + 3
                // + 1 = 14.
                EXPECT_EQ(id, 5 * y + x + 1);
                int n = model.getNumberForCellId(id);
                EXPECT_GE(n, 1);
                EXPECT_LE(n, 3);
                largest = std::max(largest, n);
            }
        }
        EXPECT_EQ(model.getHigherCellNumber(), largest) << "seed " << seed;
        // The record outlives a new game, so after an earlier seed it may lie above this board's
        // largest number.
        EXPECT_GE(model.getHighestNumberEverReached(), largest);
    }
}

TEST_F(GridModelTest, TutorialBoardIsFixedAndLeavesTheRecordAlone) {
    model.addScoreToCurrentScore(8);
    model.createTutorial();
    // The first row is y = 0, the bottom of the board, so the table reads upside down: the 4
    // stands in the middle of the top row.
    const int numbers[5][5] = {
        {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {1, 2, 2, 2, 1}, {1, 1, 3, 1, 1}, {1, 2, 4, 2, 1},
    };
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            int id = model.getCellIdForPosition(at(x, y));
            EXPECT_EQ(id, 5 * y + x + 1);
            EXPECT_EQ(model.getNumberForCellId(id), numbers[y][x]) << x << "," << y;
        }
    }
    EXPECT_EQ(model.getHigherCellNumber(), 4);
    EXPECT_EQ(model.getLastCellId(), 25);
    EXPECT_EQ(model.getCurrentScore(), 0);
    EXPECT_EQ(model.getHighestNumberEverReached(), 0);
}

TEST_F(GridModelTest, MoveTestLooksForOrthogonalEqualNeighbours) {
    layOut(checkerboard());
    EXPECT_FALSE(model.isAnyMoveAvailable());

    // Same number on a diagonal only: still no move.
    Numbers diagonal = checkerboard();
    diagonal[2][2] = 3;
    diagonal[3][3] = 3;
    layOut(diagonal);
    EXPECT_FALSE(model.isAnyMoveAvailable());

    // One cell made equal to a neighbour, in a corner, on an edge and in the middle.
    for (auto [x, y, nx, ny] : {std::array{0, 0, 1, 0}, std::array{4, 4, 4, 3}, std::array{2, 4, 2, 3},
                                std::array{2, 2, 3, 2}, std::array{4, 0, 4, 1}}) {
        Numbers n = checkerboard();
        // The board is indexed [y][x] while the cases list x first: {0, 0, 1, 0} gives the corner
        // the number of the cell to its right.
        n[y][x] = n[ny][nx];
        layOut(n);
        EXPECT_TRUE(model.isAnyMoveAvailable()) << x << "," << y;
    }

    // Empty cells never make a move, even next to each other.
    layOut(checkerboard());
    // These are (0, 0), (1, 0) and (0, 1), which touch each other and all read as 0.
    model.deleteCells({1, 2, 6});
    EXPECT_FALSE(model.isAnyMoveAvailable());
    model.createTutorial();
    EXPECT_TRUE(model.isAnyMoveAvailable());
}

TEST_F(GridModelTest, PointsAddUp) {
    model.addScoreToCurrentScore(0);
    EXPECT_EQ(model.getCurrentScore(), 0);
    for (int i = 0; i < 3; ++i) model.addScoreToCurrentScore(4);  // three 2s
    EXPECT_EQ(model.getCurrentScore(), 12);
    model.setCurrentScore(100);
    model.addScoreToCurrentScore(25);
    EXPECT_EQ(model.getCurrentScore(), 125);
    // Near the 32-bit limit the score stops there instead of wrapping negative.
    model.setCurrentScore(INT32_MAX - 12);
    // A sum that lands exactly on the limit is kept as it is; the 100 after it adds nothing.
    model.addScoreToCurrentScore(12);
    EXPECT_EQ(model.getCurrentScore(), INT32_MAX);
    model.addScoreToCurrentScore(100);
    EXPECT_EQ(model.getCurrentScore(), INT32_MAX);
}
