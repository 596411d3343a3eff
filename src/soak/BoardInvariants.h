#pragma once

#include <cstdint>
#include <string>

namespace numora {

class GridModel;
class GridNode;

// What must hold on every settled board: ids unique and at most the model's last id, numbers
// at least 1 on tiles and 0 on empty cells, and the tiles drawn in step with the model (one
// tile per occupied cell, with its number, heading for its cell, and no other tile).
// Empty when all is well, else what is wrong.
std::string checkSettledBoard(GridModel& model, const GridNode& grid);

// A merge of `groupSize` tiles numbered `number` adds groupSize · number² points, no more, no
// less: empty when `scoreAfter` - `scoreBefore` is that, else what it added.
std::string checkMergeScore(int groupSize, int number, int32_t scoreBefore, int32_t scoreAfter);

}  // namespace numora
