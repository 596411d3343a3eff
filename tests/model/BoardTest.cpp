#include "model/Board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using numora::Board;
using Ids = std::vector<int32_t>;

engine::Vec2 at(int x, int y) { return Board::positionOf(x, y); }

// No two neighbours equal: 1 and 2 in a checkerboard.
Board::Numbers checkerboard() {
    Board::Numbers n{};
    for (int y = 0; y < Board::kRows; ++y)
        for (int x = 0; x < Board::kColumns; ++x)
            n[static_cast<size_t>(y)][static_cast<size_t>(x)] = (x + y) % 2 ? 1 : 2;
    return n;
}

// The checkerboard with 5s on the given cells.
Board::Numbers fivesOn(std::initializer_list<std::pair<int, int>> cells) {
    Board::Numbers n = checkerboard();
    for (const auto& [x, y] : cells) n[static_cast<size_t>(y)][static_cast<size_t>(x)] = 5;
    return n;
}

// The tutorial's numbers, bottom row first.
constexpr Board::Numbers kTutorial = {{
    {1, 1, 1, 1, 1},
    {1, 1, 1, 1, 1},
    {1, 2, 2, 2, 1},
    {1, 1, 3, 1, 1},
    {1, 2, 4, 2, 1},
}};

// A hook of 5s, ids 5·y + x + 1: (0,0) claims (0,1) above and (1,0) on its right, then the search
// goes up through (0,1) to (0,2) and (1,2) before it comes back to (1,0) and its neighbour (2,0).
// A breadth-first search would list (2,0) before (1,2).
const Board::Numbers kHook = fivesOn({{0, 0}, {0, 1}, {1, 0}, {0, 2}, {1, 2}, {2, 0}});

struct GroupCase {
    const char* name;
    Board::Numbers numbers;
    engine::Vec2 start;
    bool tutorial;
    Ids expected;
};

void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.name; }

class BoardGroup : public testing::TestWithParam<GroupCase> {};

TEST_P(BoardGroup, ComesInClaimOrder) {
    const GroupCase& c = GetParam();
    const Board board = Board::withNumbers(c.numbers);
    EXPECT_EQ(board.group(c.start, c.tutorial), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoardGroup,
    testing::Values(GroupCase{"hook_depth_first", kHook, at(0, 0), false, {1, 6, 2, 11, 12, 3}},
                    GroupCase{"hook_from_its_far_end", kHook, at(1, 2), false, {12, 11, 6, 1, 2, 3}},
                    // Only (1,0) and (2,0) lie in the tutorial area.
                    GroupCase{"hook_in_the_tutorial", kHook, at(0, 0), true, {2, 3}},
                    GroupCase{"tutorial_board_filtered", kTutorial, at(2, 0), true, {3, 8, 2, 4, 7, 9}},
                    GroupCase{"lone_tile", kHook, at(4, 4), false, {25}},
                    GroupCase{"off_the_board_left", kHook, engine::Vec2(-1.0f, 0.0f), false, {0}},
                    GroupCase{"off_the_board_right", kHook, at(5, 0), false, {0}}),
    [](const testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

TEST(Board, SearchFromAnEmptyCellIsTheLoneIdZero) {
    Board board = Board::withNumbers(kHook);
    board.deleteCells({25});
    EXPECT_EQ(board.group(at(4, 4), false), Ids{0});
}

TEST(Board, SearchWithoutRestartExtendsTheClaimedList) {
    const Board board = Board::withNumbers(kHook);
    Ids claimed = {99};
    EXPECT_EQ(board.group(at(4, 4), false, false, claimed), (Ids{99}));
    EXPECT_EQ(board.group(at(4, 4), false, true, claimed), (Ids{25}));
    // Off the board the list is left as it was.
    EXPECT_EQ(board.group(at(-1, 2), false, true, claimed), (Ids{0}));
    EXPECT_EQ(claimed, (Ids{25}));
}

TEST(Board, TheTutorialAreaIsColumnsOneToThreeOfTheTwoBottomRows) {
    for (int y = 0; y < Board::kRows; ++y)
        for (int x = 0; x < Board::kColumns; ++x)
            EXPECT_EQ(Board::isInTutorialArea(at(x, y)), x >= 1 && x <= 3 && y <= 1) << x << ", " << y;
    EXPECT_FALSE(Board::isInTutorialArea(engine::Vec2(-1.0f, -1.0f)));
}

TEST(Board, MergeRaisesTheTargetAndRemovesTheRestOfItsGroup) {
    Board board = Board::withNumbers(kHook);
    const Ids group = board.group(at(0, 0), false);
    EXPECT_EQ(board.merge(at(0, 0), group), 6);
    EXPECT_EQ(board.numberOf(1), 6);
    EXPECT_EQ(board.idAt(0, 0), 1);
    for (int32_t gone : {6, 2, 11, 12, 3}) {
        EXPECT_EQ(board.numberOf(gone), 0) << gone;
        EXPECT_EQ(board.positionOfId(gone), engine::Vec2(-1.0f, -1.0f)) << gone;
    }
    EXPECT_EQ(board.numbers().size(), 20u);
    EXPECT_EQ(board.lastId(), 25);  // a merge hands out no id

    // A tutorial group without the touched tile: all of it goes, the tile still rises.
    Board tutorial = Board::withNumbers(kHook);
    EXPECT_EQ(tutorial.merge(at(0, 0), tutorial.group(at(0, 0), true)), 6);
    EXPECT_EQ(tutorial.idAt(1, 0), 0);
    EXPECT_EQ(tutorial.idAt(2, 0), 0);
    EXPECT_EQ(tutorial.idAt(0, 1), 6);

    // The largest number stays as it is.
    Board top = Board::withNumbers(kHook);
    top.setNumber(1, Board::kMaxCellNumber);
    EXPECT_EQ(top.merge(at(0, 0), {1}), Board::kMaxCellNumber);
}

TEST(Board, GravityLetsEachStackFallOneRowPerStep) {
    // Column 2 from the bottom: empty, A, B, empty, C.
    Board board;
    board.setIdAt(2, 1, 7);
    board.setIdAt(2, 2, 8);
    board.setIdAt(2, 4, 9);
    for (int32_t id : {7, 8, 9}) board.setNumber(id, id - 4);
    auto column = [&board] {
        Ids ids;
        for (int y = 0; y < Board::kRows; ++y) ids.push_back(board.idAt(2, y));
        return ids;
    };
    Board keepTop = board;
    EXPECT_TRUE(keepTop.fallOneRow(false));
    EXPECT_FALSE(keepTop.fallOneRow(false));
    EXPECT_EQ(keepTop.idAt(2, 4), 9);  // the top row is not brought down

    EXPECT_TRUE(board.fallOneRow(true));
    EXPECT_EQ(column(), (Ids{7, 8, 0, 9, 0}));
    EXPECT_TRUE(board.fallOneRow(true));
    EXPECT_EQ(column(), (Ids{7, 8, 9, 0, 0}));
    EXPECT_FALSE(board.fallOneRow(true));
    EXPECT_EQ(board.lowestEmptyRows(), (std::vector<int>{0, 0, 3, 0, 0}));
    // Numbers travel with their tiles.
    EXPECT_EQ(board.numberAt(2, 0), 3);
    EXPECT_EQ(board.numberAt(2, 2), 5);
    EXPECT_EQ(board.numberAt(2, 4), 0);
}

TEST(Board, RefillDrawsLeftToRightFromTheSourceItIsGiven) {
    Board board = Board::withNumbers(checkerboard());
    board.deleteCells({board.idAt(1, 4), board.idAt(3, 4)});
    std::vector<int> drawn;
    auto draw = [&drawn](int column) {
        drawn.push_back(column);
        return static_cast<int32_t>(column + 6);
    };
    EXPECT_TRUE(board.refillTopRow(draw));
    EXPECT_EQ(drawn, (std::vector<int>{1, 3}));
    EXPECT_EQ(board.idAt(1, 4), 26);
    EXPECT_EQ(board.idAt(3, 4), 27);
    EXPECT_EQ(board.numberOf(26), 7);
    EXPECT_EQ(board.numberOf(27), 9);
    EXPECT_EQ(board.numberAt(3, 4), 9);
    EXPECT_EQ(board.lastId(), 27);
    EXPECT_FALSE(board.refillTopRow(draw));  // full: nothing drawn
    EXPECT_EQ(drawn.size(), 2u);

    // One id left: the first hole takes it, the second stays empty and nothing more is drawn.
    board.deleteCells({26, 27});
    board.setLastId(Board::kMaxCellId - 1);
    EXPECT_TRUE(board.refillTopRow(draw));
    EXPECT_EQ(board.idAt(1, 4), Board::kMaxCellId);
    EXPECT_EQ(board.idAt(3, 4), 0);
    EXPECT_FALSE(board.refillTopRow(draw));
    EXPECT_EQ(drawn.size(), 3u);
}

struct DrawCase {
    uint32_t random;
    int32_t higher;
    int32_t expected;
};

class BoardDraw : public testing::TestWithParam<DrawCase> {};

TEST_P(BoardDraw, WeighsTheNumberByTheHigherNumber) {
    const DrawCase& c = GetParam();
    EXPECT_EQ(Board::numberForDraw(c.random, c.higher), c.expected) << c.random << " with " << c.higher;
}

INSTANTIATE_TEST_SUITE_P(Cases, BoardDraw,
                         testing::Values(DrawCase{49, 0, 1}, DrawCase{50, 3, 2}, DrawCase{79, 3, 2},
                                         DrawCase{180, 3, 3},  // modulo 100
                                         DrawCase{47, 6, 1}, DrawCase{48, 6, 2}, DrawCase{91, 6, 3},
                                         DrawCase{92, 6, 4}, DrawCase{4294967295u, 11, 8},  // 95
                                         DrawCase{99, 11, 9}, DrawCase{99, 12, 3}, DrawCase{99, 400, 3}));

TEST(Board, MoveTestLooksForEqualOrthogonalNeighbours) {
    Board stuck = Board::withNumbers(checkerboard());
    Ids claimed;
    EXPECT_FALSE(stuck.hasMove(claimed));
    EXPECT_EQ(claimed, (Ids{25}));  // the last cell looked at

    // Equal only diagonally: still stuck.
    Board::Numbers diagonal = checkerboard();
    diagonal[0][0] = 7;
    diagonal[1][1] = 7;
    EXPECT_FALSE(Board::withNumbers(diagonal).hasMove());

    Board::Numbers pair = checkerboard();
    pair[2][3] = pair[2][4];
    EXPECT_TRUE(Board::withNumbers(pair).hasMove());
    EXPECT_FALSE(Board().hasMove());  // empty cells join nothing
}

TEST(Board, IsAValue) {
    const Board original = Board::withNumbers(kHook);
    Board copy = original;
    copy.merge(at(0, 0), copy.group(at(0, 0), false));
    EXPECT_EQ(original.numberOf(1), 5);
    EXPECT_EQ(original.idAt(0, 1), 6);
    EXPECT_FALSE(copy == original);

    // The same tiles make the same board, whatever order their numbers were set in.
    Board a, b;
    a.setIdAt(0, 0, 1);
    a.setIdAt(1, 0, 2);
    b.setIdAt(0, 0, 1);
    b.setIdAt(1, 0, 2);
    a.setNumber(1, 3);
    a.setNumber(2, 4);
    b.setNumber(2, 4);
    b.setNumber(1, 3);
    EXPECT_TRUE(a == b);
    b.setNumber(2, 5);
    EXPECT_FALSE(a == b);
}

TEST(Board, WithNumbersLaysIdsOutAsOnANewGame) {
    Board::Numbers numbers = checkerboard();
    numbers[4][0] = 0;
    const Board board = Board::withNumbers(numbers);
    EXPECT_EQ(board.idAt(3, 2), 14);
    EXPECT_EQ(board.numberAt(3, 2), 1);
    EXPECT_EQ(board.idAt(0, 4), 0);  // a 0 is an empty cell
    EXPECT_EQ(board.numberGrid(), numbers);
    EXPECT_EQ(board.lastId(), 25);
    EXPECT_EQ(board.highestNumber(), 2);
}

}  // namespace

TEST(Board, NumbersKeepTheOrderTheyWereGivenInBeyondOneACell) {
    // Numbers for more ids than there are cells (a board set up by hand): every number set,
    // changed, cleared or deleted leaves the list as a plain list of (id, number) would be.
    using Entries = std::vector<std::pair<int32_t, int32_t>>;
    Board board;
    Entries expected;
    auto set = [&](int32_t id, int32_t number) {
        board.setNumber(id, number);
        auto it = std::find_if(expected.begin(), expected.end(), [id](const auto& e) { return e.first == id; });
        if (number == 0) {
            if (it != expected.end()) expected.erase(it);
        } else if (it != expected.end()) {
            it->second = number;
        } else {
            expected.emplace_back(id, number);
        }
    };
    auto check = [&](const char* step) {
        EXPECT_EQ(board.numbers(), expected) << step;
        EXPECT_EQ(board.numberCount(), expected.size()) << step;
        for (const auto& [id, number] : expected) EXPECT_EQ(board.numberOf(id), number) << step << " id " << id;
        const Board copy = board;
        EXPECT_TRUE(copy == board) << step;
        EXPECT_EQ(copy.numbers(), expected) << step;
    };

    for (int32_t id = 1; id <= 40; ++id) set(id * 7, id);
    check("forty set");
    set(21, 0);  // one of the first 25 goes: the 26th moves up into its place
    check("an early one cleared");
    set(7 * 30, 0);  // one beyond the first 25
    check("a late one cleared");
    set(7 * 33, 99);
    set(7 * 2, 98);
    check("numbers changed in place");
    board.deleteCells({7 * 35, 7 * 4, 12345});
    expected.erase(std::find(expected.begin(), expected.end(), std::pair<int32_t, int32_t>{7 * 35, 35}));
    expected.erase(std::find(expected.begin(), expected.end(), std::pair<int32_t, int32_t>{7 * 4, 4}));
    check("cells deleted");
    for (int32_t id = 1; id <= 20; ++id) set(id * 7, 0);
    check("back under one a cell");
    set(21, 5);
    set(7 * 41, 6);
    check("added again");
    for (const auto& [id, number] : Entries(expected)) set(id, 0);
    check("all cleared");
    EXPECT_TRUE(board == Board());
}

TEST(Board, SettlingIsFallingOneRowUntilNothingMoves) {
    // Boards with holes anywhere, ids in any order and an empty cell's number set by hand on
    // some: settling leaves each exactly as the steps do.
    uint32_t state = 12345;
    auto next = [&state](uint32_t below) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % below;
    };
    for (int round = 0; round < 300; ++round) {
        Board board;
        const uint32_t holes = 1 + next(8);  // one cell in `holes` is empty, on average
        for (int y = 0; y < Board::kRows; ++y) {
            for (int x = 0; x < Board::kColumns; ++x) {
                if (next(holes) == 0) continue;
                const auto id = static_cast<int32_t>(1 + next(40));
                board.setNumber(id, static_cast<int32_t>(1 + next(9)));
                board.setIdAt(x, y, id);
            }
        }
        if (round % 10 == 0) board.setNumber(0, 4);
        Board stepped = board;
        bool steppedMoved = false;
        while (stepped.fallOneRow(true)) steppedMoved = true;
        Board settled = board;
        EXPECT_EQ(settled.settle(), steppedMoved) << round;
        EXPECT_TRUE(settled == stepped) << round;
        EXPECT_EQ(settled.numberGrid(), stepped.numberGrid()) << round;
        EXPECT_FALSE(settled.fallOneRow(true)) << round;
    }
}

TEST(Board, AnIdOnTwoCellsIsNumberedAndDeletedOnBoth) {
    // Only a board set up by hand puts an id on two cells, by a cell written or by a refill
    // handing out an id that is already there; the number reaches both cells and a delete
    // empties the first, column by column, and clears the number of both.
    struct Case {
        const char* name;
        void (*setUp)(Board&);
    };
    const Case cases[] = {
        {"written twice",
         [](Board& b) {
             b.setIdAt(3, 0, 7);
             b.setIdAt(1, 4, 7);
         }},
        {"handed out again",
         [](Board& b) {
             for (int x = 0; x < Board::kColumns; ++x) b.setIdAt(x, Board::kTopRow, x == 1 ? 0 : 50 + x);
             b.setIdAt(3, 0, 7);
             b.setLastId(6);
             b.refillTopRow([](int) { return 1; });
         }},
    };
    for (const Case& c : cases) {
        Board board;
        c.setUp(board);
        ASSERT_EQ(board.idAt(3, 0), 7) << c.name;
        ASSERT_EQ(board.idAt(1, 4), 7) << c.name;
        board.setNumber(7, 6);
        EXPECT_EQ(board.numberAt(3, 0), 6) << c.name;
        EXPECT_EQ(board.numberAt(1, 4), 6) << c.name;
        board.deleteCells({7});
        EXPECT_EQ(board.idAt(1, 4), 0) << c.name;  // column 1 comes before column 3
        EXPECT_EQ(board.idAt(3, 0), 7) << c.name;
        EXPECT_EQ(board.numberAt(3, 0), 0) << c.name;
        EXPECT_EQ(board.numberOf(7), 0) << c.name;
    }
}
