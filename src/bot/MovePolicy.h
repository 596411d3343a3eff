#pragma once

#include <cstdint>
#include <vector>

#include "model/Board.h"

namespace numora {

// The bot's choice of a move from the board alone: the move and the best two moves after it
// (played on copies of the board by its own rules, the new tiles unknown), each merge of k tiles
// of n worth k·n^2.5, the board left after them judged by its equal neighbours, its neighbours one
// apart and how low its big numbers sit.
class MovePolicy {
  public:
    struct Move {
        bool found = false;
        int pressColumn = 0, pressRow = 0;    // a cell of the group where the finger goes down
        int targetColumn = 0, targetRow = 0;  // the cell it lifts on: the merge goes there
        int groupSize = 0;
        int number = 0;  // the group's number before the merge
    };

    // `tutorial`: only cells of the tutorial area count, as the board allows there.
    static Move choose(const Board& board, bool tutorial);
    // The board after merging `group` into the tile at (column, row) and letting the tiles fall,
    // with no new tiles.
    static Board afterMerge(const Board& board, const std::vector<int32_t>& group, int column, int row);
    // The best k·n² of any move on the board.
    static int bestScore(const Board& board);
};

}  // namespace numora
