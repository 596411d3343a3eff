#pragma once

#include <array>
#include <vector>

namespace numora {

// The bot's choice of a move from the numbers on the board alone: the move and the best two moves
// after it (gravity applied, the new tiles unknown), each merge of k tiles of n worth k·n^2.5, the
// board left after them judged by its equal neighbours, its neighbours one apart and how low its
// big numbers sit.
// Numbers are [row][column], row 0 at the bottom; 0 is an empty cell.
class MovePolicy {
  public:
    using Board = std::array<std::array<int, 5>, 5>;
    struct Move {
        bool found = false;
        int pressColumn = 0, pressRow = 0;    // a cell of the group where the finger goes down
        int targetColumn = 0, targetRow = 0;  // the cell it lifts on: the merge goes there
        int groupSize = 0;
        int number = 0;  // the group's number before the merge
    };

    // `tutorial`: only cells of the tutorial area (columns 1 to 3 of the two bottom rows) count,
    // as the board allows there.
    static Move choose(const Board& board, bool tutorial);
    // The cells of the group at (column, row), found over the whole board.
    static std::vector<std::array<int, 2>> groupAt(const Board& board, int column, int row);
    // The board after merging `group` into the target and letting the tiles fall (empty above).
    static Board afterMerge(const Board& board, const std::vector<std::array<int, 2>>& group, int column,
                            int row);
    // The best k·n² of any move on the board (unknown, empty cells join nothing).
    static int bestScore(const Board& board);
};

}  // namespace numora
