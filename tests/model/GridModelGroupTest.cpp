/*
 * Checks how the board model finds a group of equal neighbours and what a merge then does with it.
 * Each test lays out a board, searches from or selects a cell, and reads ids, numbers and
 * positions back. On a full fresh board the cell (x, y) holds id 5 * y + x + 1, with y = 0 at the
 * bottom. The search keeps its list between calls, so its last argument asks for a new one.
 */
#include "GridModelFixture.h"

using namespace modeltest;

namespace {

// Ids 1, 2, 6, 7 (the bottom-left square) carry 5; no other cell does.
Numbers squareOfFour() {
    Numbers n{};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) n[y][x] = 1 + (x + y) % 2;
    n[0][0] = n[0][1] = n[1][0] = n[1][1] = 5;
    return n;
}

}  // namespace

// The lists fit a walk in which a cell first claims its matching neighbours in the order up, down,
// left, right, and then follows each of them in turn. From (0, 0) that gives 1, then 6 above and 2
// to the right, then 7, claimed by 6.
TEST_F(GridModelTest, GroupsComeInClaimOrder) {
    const struct {
        const char* board;
        int x, y;
        bool tutorial;
        std::vector<int> group;
    } cases[] = {
        {"square", 0, 0, false, {1, 6, 2, 7}},
        {"square", 1, 1, false, {7, 2, 6, 1}},
        {"square", 1, 0, false, {2, 7, 1, 6}},
        {"square", 3, 3, false, {19}},  // lone tile
        {"tutorial", 2, 0, true, {3, 8, 2, 4, 7, 9}},
        {"tutorial", 0, 0, true, {2, 7, 8, 3, 9, 4}},  // start lies outside the tutorial area
        {"tutorial", 2, 4, false, {23}},
        {"tutorial", 2, 2, false, {13, 12, 14}},
    };
    for (const auto& c : cases) {
        if (std::string(c.board) == "square") {
            layOut(squareOfFour());
        } else {
            model.createTutorial();
        }
        EXPECT_EQ(model.getConnectedCellsForStartingPosition(at(c.x, c.y), c.tutorial, true), c.group)
            << c.board << " from (" << c.x << ", " << c.y << ")";
    }
}

TEST_F(GridModelTest, UnfilteredTutorialGroupHoldsEveryOne) {
    model.createTutorial();
    std::vector<int> group = model.getConnectedCellsForStartingPosition(at(2, 0), false, true);
    ASSERT_EQ(group.size(), 18u);
    // After 3 has claimed 8, 2 and 4, the walk follows 8 to 7 and 9, then 7 to 6, which claims 11
    // and 1, all before it returns to 2.
    EXPECT_EQ(std::vector<int>(group.begin(), group.begin() + 10),
              (std::vector<int>{3, 8, 2, 4, 7, 9, 6, 11, 1, 16}));
    for (int id : group) EXPECT_EQ(model.getNumberForCellId(id), 1);
}

TEST_F(GridModelTest, SearchesOffTheBoardOrFromAnEmptyCellGiveIdZero) {
    model.createTutorial();
    EXPECT_EQ(model.getConnectedCellsForStartingPosition(at(-1, -1), false, true), std::vector<int>{0});
    EXPECT_EQ(model.getConnectedCellsForStartingPosition(at(-1, 3), true, true), std::vector<int>{0});
    EXPECT_EQ(model.getConnectedCellsForStartingPosition(at(5, 0), false, true), std::vector<int>{0});
    // Cell 13 lies at (2, 2). Its neighbours 12 and 8 go too, so that empty cells touch each other
    // and still must not form a group.
    model.deleteCells({13, 12, 8});
    EXPECT_EQ(model.getConnectedCellsForStartingPosition(at(2, 2), false, true), std::vector<int>{0});
}

TEST_F(GridModelTest, SearchWithoutRestartExtendsThePreviousList) {
    layOut(squareOfFour());
    model.getConnectedCellsForStartingPosition(at(3, 3), false, true);  // leaves [19]
    // No neighbour of (2, 2) matches it; without a restart its own id is not even added.
    EXPECT_EQ(model.getConnectedCellsForStartingPosition(at(2, 2), false, false), std::vector<int>{19});
}

TEST_F(GridModelTest, TutorialFilterKeepsInputOrderAndDropsIdsOffTheBoard) {
    model.createTutorial();
    // The tutorial area is columns 1 to 3 of rows 0 and 1. Ids 5 and 10 lie in column 4, 1 in
    // column 0 and 12 in row 2.
    EXPECT_EQ(
        model.getConnectedCellsIdsToConsiderInTutorialFromConnectedCells({9, 1, 2, 99, 7, 5, 10, 3, 12}),
        (std::vector<int>{9, 2, 7, 3}));
}

TEST_F(GridModelTest, MergeRaisesTheTouchedTileAndRemovesTheRest) {
    layOut(squareOfFour());
    model.setHigherCellNumber(5);
    model.cellSelected(at(1, 1), false);
    EXPECT_EQ(model.getCellIdForPosition(at(1, 1)), 7);
    EXPECT_EQ(model.getNumberForCellId(7), 6);
    for (int id : {1, 2, 6}) {
        EXPECT_EQ(model.getNumberForCellId(id), 0);
        EXPECT_EQ(model.getCellNumbers().count(id), 0u);
        EXPECT_EQ(model.getPositionForCellId(id), at(-1, -1));
    }
    EXPECT_EQ(model.getCellIdForPosition(at(0, 0)), 0);
    EXPECT_EQ(model.getCellIdForPosition(at(1, 0)), 0);
    EXPECT_EQ(model.getCellIdForPosition(at(0, 1)), 0);
    EXPECT_EQ(model.getHigherCellNumber(), 6);
    EXPECT_EQ(model.getHighestNumberEverReached(), 6);
    EXPECT_EQ(model.getCurrentScore(), 0);
    EXPECT_EQ(model.getLastCellId(), 25);
}

TEST_F(GridModelTest, MergeOfALoneTileOnlyRaisesIt) {
    layOut(squareOfFour());
    model.cellSelected(at(4, 4), false);
    EXPECT_EQ(model.getNumberForCellId(25), 2);
    EXPECT_EQ(model.getCellNumbers().size(), 25u);
}

// Id 1 is missing from the filtered list, yet it is still the tile that is raised, from 1 to 2,
// while the listed ids are deleted.
TEST_F(GridModelTest, TutorialMergeWithTheStartFilteredOutDeletesTheWholeGroup) {
    model.createTutorial();
    model.cellSelected(at(0, 0), true);
    for (int id : {2, 7, 8, 3, 9, 4}) EXPECT_EQ(model.getPositionForCellId(id), at(-1, -1)) << id;
    EXPECT_EQ(model.getNumberForCellId(1), 2);
    EXPECT_EQ(model.getNumberForCellId(6), 1);  // outside the area: left alone
    EXPECT_EQ(model.getHigherCellNumber(), 4);
}

TEST_F(GridModelTest, MergeToElevenRaisesTheRecordOnlyWhenBeaten) {
    for (int record : {0, 10, 11, 12}) {
        // The record only grows: after the pass for 0 it stands at 11 and would refuse the 10 of
        // the next pass, so each pass gets storage of its own.
        testsupport::ScopedWritableDir fresh;
        if (record > 0) model.setHighestNumberEverReached(record);
        Numbers n = checkerboard();
        n[0][0] = n[0][1] = 10;
        layOut(n);
        model.cellSelected(at(0, 0), false);
        EXPECT_EQ(model.getHigherCellNumber(), 11);
        EXPECT_EQ(model.getHighestNumberEverReached(), std::max(record, 11)) << "record " << record;
    }
}

TEST_F(GridModelTest, MergeOnAnEmptyCellChangesNothing) {
    model.createTutorial();
    model.deleteCells({13});
    const auto grid = model.getIdGrid();
    const auto numbers = model.getCellNumbers();
    model.cellSelected(at(2, 2), false);
    model.cellSelected(at(-1, -1), false);
    EXPECT_EQ(model.getIdGrid(), grid);
    EXPECT_EQ(model.getCellNumbers(), numbers);
    // A search from either place gives id 0, and the merge must not enter a number under that id.
    EXPECT_EQ(model.getCellNumbers().count(0), 0u);
}
