/*
 * Checks the model's cell access: numbers by id, ids by position, whole rows and columns, and the
 * text dump of the grid. The tests share the one GridModel instance, which the fixture resets
 * around each of them, so a test starts from an empty board. Ids in the grid and numbers by id are
 * separate stores: a test that writes one checks that the other stays as it was.
 */
#include <string>

#include "GridModelFixture.h"
#include "engine/base/AutoreleasePool.h"

using namespace modeltest;
using numora::GridModel;

TEST_F(GridModelTest, SingletonSurvivesAutoreleaseDrains) {
    GridModel* first = GridModel::getInstance();
    EXPECT_EQ(first, &model);
    // The retain pays for the release that autorelease defers to the drain, so the count ends
    // where it began and the instance lives on.
    first->retain();
    first->autorelease();
    engine::AutoreleasePool::shared().drain();
    EXPECT_EQ(GridModel::getInstance(), first);
    EXPECT_GE(first->getReferenceCount(), 1);
}

TEST_F(GridModelTest, ResetModelLeavesAnEmptyBoard) {
    // A played board and 40 points give the reset something to clear; on an already empty model
    // the checks below would pass without it.
    model.createNewGame();
    model.addScoreToCurrentScore(40);
    model.resetModel();
    for (int x = 0; x < 5; ++x) EXPECT_EQ(column(x), std::vector<int>(5, 0));
    EXPECT_EQ(model.getIdGrid().size(), 5u);
    EXPECT_TRUE(model.getCellNumbers().empty());
    EXPECT_EQ(model.getLastCellId(), 0);
    EXPECT_EQ(model.getHigherCellNumber(), 0);
    EXPECT_EQ(model.getCurrentScore(), 0);
}

TEST_F(GridModelTest, NumbersOfIdsWithoutAnEntryAreZero) {
    EXPECT_EQ(model.getNumberForCellId(0), 0);
    EXPECT_EQ(model.getNumberForCellId(99), 0);
    model.setNumberForCellId(7, 12);
    EXPECT_EQ(model.getNumberForCellId(7), 12);
    EXPECT_EQ(model.getIdGrid(), GridModel::IdGrid(5, GridModel::IdRow(5, 0)));  // grid untouched
    // Writing 0 erases the entry instead of storing a zero. Reading the number gives 0 either way,
    // so only the count tells the two apart.
    model.setNumberForCellId(7, 0);
    EXPECT_EQ(model.getNumberForCellId(7), 0);
    EXPECT_EQ(model.getCellNumbers().count(7), 0u);
}

TEST_F(GridModelTest, CellIdsByPositionAndPositionsById) {
    model.setCellIdForPosition(at(3, 1), 42);
    EXPECT_EQ(model.getCellIdForPosition(at(3, 1)), 42);
    EXPECT_EQ(model.getIdGridRowForYIndex(1), (std::vector<int>{0, 0, 0, 42, 0}));
    EXPECT_TRUE(model.getCellNumbers().empty());  // numbers untouched
    EXPECT_EQ(model.getPositionForCellId(42), at(3, 1));
    EXPECT_EQ(model.getPositionForCellId(43), at(-1, -1));
    // Components are truncated to cell indices.
    EXPECT_EQ(model.getCellIdForPosition(engine::Vec2(3.9f, 1.2f)), 42);

    // Id 0 finds the lowest empty cell of the leftmost column that has one.
    layOut(checkerboard());
    // The hole at (3, 2) is the lower one, but column 1 is searched before column 3, so (1, 4) is
    // found.
    model.setCellIdForPosition(at(3, 2), 0);
    model.setCellIdForPosition(at(1, 4), 0);
    EXPECT_EQ(model.getPositionForCellId(0), at(1, 4));
}

TEST_F(GridModelTest, PositionsOffTheBoardReadEmptyAndAreNeverWritten) {
    layOut(checkerboard());
    const GridModel::IdGrid before = model.getIdGrid();
    for (engine::Vec2 p : {at(5, 0), at(0, 5), at(-1, 2), at(2, -1), engine::Vec2(NAN, 1.0f), at(100, 100)}) {
        EXPECT_EQ(model.getCellIdForPosition(p), 0);
        model.setCellIdForPosition(p, 77);
    }
    EXPECT_EQ(model.getIdGrid(), before);
    model.setIdGridRowForYIndex(5, {1, 2, 3, 4, 5});
    model.setIdGridColumnForXIndex(-1, {1, 2, 3});
    EXPECT_EQ(model.getIdGrid(), before);
    // An index off the board gives an empty vector, not five zeros, so it can be told from an
    // empty row.
    EXPECT_TRUE(model.getIdGridRowForYIndex(-1).empty());
    EXPECT_TRUE(model.getIdGridColumnForXIndex(5).empty());
}

TEST_F(GridModelTest, RowsAndColumnsAreCopies) {
    model.createTutorial();
    EXPECT_EQ(column(2), (std::vector<int>{3, 8, 13, 18, 23}));
    EXPECT_EQ(model.getIdGridRowForYIndex(4), (std::vector<int>{21, 22, 23, 24, 25}));

    // A short column writes only its own rows.
    model.setIdGridColumnForXIndex(2, {90, 91, 92});
    EXPECT_EQ(column(2), (std::vector<int>{90, 91, 92, 18, 23}));
    EXPECT_EQ(column(1), (std::vector<int>{2, 7, 12, 17, 22}));

    model.setIdGridRowForYIndex(0, {5, 4, 3, 2, 1});
    EXPECT_EQ(model.getIdGridRowForYIndex(0), (std::vector<int>{5, 4, 3, 2, 1}));
    // Too long a row does not grow the board.
    model.setIdGridRowForYIndex(1, {1, 1, 1, 1, 1, 1, 1});
    EXPECT_EQ(model.getIdGrid()[1].size(), 5u);

    // Cell (0, 0) holds 5 from the row written above; the 1000 goes into the copy alone.
    GridModel::IdGrid copy = model.getIdGrid();
    copy[0][0] = 1000;
    EXPECT_EQ(model.getCellIdForPosition(at(0, 0)), 5);
}

TEST_F(GridModelTest, DescriptionShowsTopRowFirst) {
    std::string line = "000(0) 000(0) 000(0) 000(0) 000(0) \n";
    EXPECT_EQ(model.getIdGridDescription(), "\n" + line + line + line + line + line + "\n");

    model.setCellIdForPosition(at(0, 0), 7);
    model.setNumberForCellId(7, 12);
    // Three digits are a minimum width for the id: 7 is padded to 007, while 1234 prints in full.
    // The number in brackets is not padded.
    model.setCellIdForPosition(at(4, 4), 1234);
    model.setNumberForCellId(1234, 3);
    std::string text = model.getIdGridDescription();
    EXPECT_EQ(text, "\n000(0) 000(0) 000(0) 000(0) 1234(3) \n" + line + line + line +
                        "007(12) 000(0) 000(0) 000(0) 000(0) \n\n");
}
