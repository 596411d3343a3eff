/*
 * Compares the model's board with the tiles drawn for it, and a score change with the merge behind
 * it. The first broken rule comes back as text, so a caller only tests for an empty string. The
 * board walk goes from the model's cells to the tiles, and a count at the end covers the other
 * direction.
 */
#include "soak/BoardInvariants.h"

#include <cmath>
#include <set>

#include "board/GridNode.h"
#include "board/TileNode.h"
#include "model/Board.h"
#include "model/GridModel.h"

namespace numora {

std::string checkSettledBoard(GridModel& model, const GridNode& grid) {
    const Board& board = model.getBoard();
    std::set<int32_t> seen;
    std::size_t occupied = 0;
    for (int y = 0; y < Board::kRows; ++y) {
        for (int x = 0; x < Board::kColumns; ++x) {
            const int32_t id = board.idAt(x, y);
            const int32_t n = board.numberOf(id);
            const std::string cell = "cell (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            if (id == 0) {
                if (n != 0) return cell + " is empty but numbered " + std::to_string(n);
                continue;
            }
            ++occupied;
            if (id < 0) return cell + " has the id " + std::to_string(id);
            if (!seen.insert(id).second) return "id " + std::to_string(id) + " is on the board twice";
            if (id > board.lastId())
                return cell + ": id " + std::to_string(id) + " is above the last id " + std::to_string(board.lastId());
            if (n < 1) return cell + ": tile " + std::to_string(id) + " has the number " + std::to_string(n);
            TileNode* tile = grid.getTileWithId(id);
            if (!tile) return cell + ": no tile is drawn for id " + std::to_string(id);
            if (tile->getNumber() != n)
                return cell + ": the tile shows " + std::to_string(tile->getNumber()) + ", the model has " +
                       std::to_string(n);
            const engine::Vec2 want = grid.getTileCoordinatesForTilePosition(Board::positionOf(x, y));
            // Compares where the tile is bound for, not where it is now, so a tile still sliding
            // to its cell passes.
            const engine::Vec2 target = tile->getTargetPosition();
            if (std::abs(target.x - want.x) > 0.01f || std::abs(target.y - want.y) > 0.01f)
                return cell + ": tile " + std::to_string(id) + " is heading elsewhere";
        }
    }
    std::size_t drawn = 0;
    for (std::size_t i = 0; i < grid.getTiles().size(); ++i) {
        if (!grid.getTiles().at(i)->markedForRemoval) ++drawn;
    }
    // The walk has matched the occupied cells to tiles, so a surplus here is a tile that belongs
    // to no cell. Tiles marked for removal are left out of the count.
    if (drawn != occupied)
        return std::to_string(drawn) + " tiles are drawn for " + std::to_string(occupied) + " occupied cells";
    return {};
}

std::string checkMergeScore(int groupSize, int number, int32_t scoreBefore, int32_t scoreAfter) {
    // Both sums widen before they subtract or multiply, so large scores can't overflow. Three
    // tiles numbered 4 are due 3 · 4 · 4 = 48, as from 100 to 148.
    const int64_t gained = static_cast<int64_t>(scoreAfter) - scoreBefore;
    const int64_t due = static_cast<int64_t>(groupSize) * number * number;
    if (gained == due) return {};
    return "a merge of " + std::to_string(groupSize) + " x " + std::to_string(number) + " added " +
           std::to_string(gained) + " points, not " + std::to_string(due);
}

}  // namespace numora
