#include "bot/MovePolicy.h"

#include <gtest/gtest.h>

namespace {

using numora::Board;
using numora::MovePolicy;

// Rows as on screen, top row first.
Board::Numbers numbers(std::initializer_list<std::array<int, 5>> topFirst) {
    Board::Numbers n{};
    std::size_t y = 5;
    for (const auto& row : topFirst) n[--y] = row;
    return n;
}

Board board(std::initializer_list<std::array<int, 5>> topFirst) { return Board::withNumbers(numbers(topFirst)); }

std::vector<int32_t> groupAt(const Board& b, int column, int row) {
    return b.group(Board::positionOf(column, row), false);
}

TEST(MovePolicy, PlaysTwoMergesInTheOrderThatKeepsBoth) {
    // The pair of 5s is worth most, but merging it first drops a 3 between the 2s; the three 2s
    // first leave the 5s as they are.
    const auto b =
        board({{1, 3, 1, 3, 1}, {3, 1, 3, 1, 3}, {1, 3, 1, 3, 1}, {2, 2, 2, 4, 3}, {5, 5, 1, 3, 4}});
    const MovePolicy::Move m = MovePolicy::choose(b, false);
    ASSERT_TRUE(m.found);
    EXPECT_EQ(m.number, 2);
    EXPECT_EQ(m.groupSize, 3);
    // The finger goes down on another 2 of the group and lifts on the target.
    EXPECT_FALSE(m.pressColumn == m.targetColumn && m.pressRow == m.targetRow);
    EXPECT_EQ(b.numberAt(m.pressColumn, m.pressRow), 2);
    const auto after =
        MovePolicy::afterMerge(b, groupAt(b, m.targetColumn, m.targetRow), m.targetColumn, m.targetRow);
    EXPECT_EQ(groupAt(after, 0, 0).size(), 2u);
}

TEST(MovePolicy, LooksOneMoveAhead) {
    // Merging the two 1s into the right one makes a 2 that joins the two 2s beside it: worth more
    // than merging the 2s first.
    const auto b =
        board({{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {1, 1, 2, 2, 7}});
    const MovePolicy::Move m = MovePolicy::choose(b, false);
    ASSERT_TRUE(m.found);
    EXPECT_EQ(m.number, 1);
    EXPECT_EQ(m.targetColumn, 1);
    EXPECT_EQ(m.targetRow, 0);
}

TEST(MovePolicy, MergesAndDropsTilesLikeTheBoard) {
    const auto b =
        board({{4, 0, 0, 0, 0}, {3, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {1, 0, 0, 0, 0}});
    // Searched from the upper 2 and merged into the lower one: the merge goes where the finger lifts.
    const auto group = groupAt(b, 0, 2);
    ASSERT_EQ(group.size(), 2u);
    const auto after = MovePolicy::afterMerge(b, group, 0, 1);
    EXPECT_EQ(after.numberGrid(),
              numbers({{0, 0, 0, 0, 0}, {4, 0, 0, 0, 0}, {3, 0, 0, 0, 0}, {3, 0, 0, 0, 0}, {1, 0, 0, 0, 0}}));
    EXPECT_EQ(after.idAt(0, 1), b.idAt(0, 1));  // the target keeps its tile
    EXPECT_EQ(MovePolicy::bestScore(after), 2 * 3 * 3);
}

TEST(MovePolicy, KeepsToTheTutorialAreaAndFindsNothingOnADeadBoard) {
    // The only pair outside the area (columns 0 and 4, or above row 1) is not a tutorial move.
    const auto outside =
        board({{6, 6, 1, 2, 3}, {1, 2, 3, 4, 5}, {2, 3, 4, 5, 1}, {3, 4, 5, 1, 2}, {4, 5, 1, 2, 3}});
    EXPECT_TRUE(MovePolicy::choose(outside, false).found);
    EXPECT_FALSE(MovePolicy::choose(outside, true).found);
    const auto dead =
        board({{1, 2, 1, 2, 1}, {2, 1, 2, 1, 2}, {1, 2, 1, 2, 1}, {2, 1, 2, 1, 2}, {1, 2, 1, 2, 1}});
    EXPECT_FALSE(MovePolicy::choose(dead, false).found);
}

}  // namespace
