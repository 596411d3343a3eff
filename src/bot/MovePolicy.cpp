#include "bot/MovePolicy.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace numora {

namespace {

using Cell = std::array<int, 2>;  // column, row

// Every group of two or more, once each: its tiles as the board's search finds them, and its cells
// in the order the bot tries them as targets (nearest the group's first cell first, each cell's
// neighbours above, below, left, right), which decides between moves that weigh the same.
struct Candidate {
    std::vector<int32_t> ids;
    std::vector<Cell> cells;
    int k = 0, n = 0;
};

std::vector<Cell> nearestFirst(const Board& board, const std::vector<int32_t>& ids) {
    bool member[Board::kRows][Board::kColumns] = {};
    for (int32_t id : ids) {
        const engine::Vec2 p = board.positionOfId(id);
        member[static_cast<int>(p.y)][static_cast<int>(p.x)] = true;
    }
    const engine::Vec2 first = board.positionOfId(ids.front());
    std::vector<Cell> cells = {{static_cast<int>(first.x), static_cast<int>(first.y)}};
    member[cells[0][1]][cells[0][0]] = false;
    static constexpr int kSteps[4][2] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        for (const auto& step : kSteps) {
            const int x = cells[i][0] + step[0], y = cells[i][1] + step[1];
            if (x < 0 || x >= Board::kColumns || y < 0 || y >= Board::kRows || !member[y][x]) continue;
            member[y][x] = false;
            cells.push_back({x, y});
        }
    }
    return cells;
}

std::vector<Candidate> candidates(const Board& board, bool tutorial) {
    std::vector<Candidate> out;
    bool seen[Board::kRows][Board::kColumns] = {};
    for (int r = 0; r < Board::kRows; ++r) {
        for (int c = 0; c < Board::kColumns; ++c) {
            if (seen[r][c] || board.idAt(c, r) == 0) continue;
            const std::vector<int32_t> group = board.group(Board::positionOf(c, r), false);
            if (group.size() < 2) {
                seen[r][c] = true;
                continue;
            }
            Candidate cand;
            for (const Cell& cell : nearestFirst(board, group)) {
                seen[cell[1]][cell[0]] = true;
                if (tutorial && !Board::isInTutorialArea(Board::positionOf(cell[0], cell[1]))) continue;
                cand.cells.push_back(cell);
                cand.ids.push_back(board.idAt(cell[0], cell[1]));
            }
            if (cand.cells.size() < 2) continue;
            cand.k = static_cast<int>(cand.cells.size());
            cand.n = board.numberAt(c, r);
            out.push_back(std::move(cand));
        }
    }
    return out;
}

// Weights found by playing thousands of games on the board rules (bench/model/policy_play): this
// set reaches 11 in about a fifth of games, where merging for the score alone almost never does.
// Three moves deep costs about a millisecond a move; two deep, a tenth, reaches 11 in 5 %.
constexpr double kPair = 3.0;      // two equal neighbours: a merge waiting
constexpr double kStep = 2.0;      // neighbours one apart: a merge makes them equal
constexpr double kLow = 0.5;       // a big number near the bottom, away from the new tiles
constexpr double kExponent = 2.5;  // a merge of k tiles of n is worth k·n^2.5: big numbers first
constexpr int kDepth = 3;          // the move and the best two after it

double weighMerge(int k, int n) { return k * std::pow(static_cast<double>(n), kExponent); }

// How promising a board is with no move played: equal neighbours to merge, neighbours one apart
// that a merge would make equal, and big numbers low where the new tiles do not bury them.
double positional(const Board& board) {
    const Board::Numbers b = board.numberGrid();
    double v = 0;
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) {
            const int n = b[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            if (n <= 0) continue;
            v += kLow * n * n * (4 - r) / 4.0;
            const int right = c < 4 ? b[static_cast<std::size_t>(r)][static_cast<std::size_t>(c + 1)] : 0;
            const int up = r < 4 ? b[static_cast<std::size_t>(r + 1)][static_cast<std::size_t>(c)] : 0;
            for (int m : {right, up}) {
                if (m <= 0) continue;
                if (m == n)
                    v += kPair * n * n;
                else if (m == n + 1 || n == m + 1)
                    v += kStep * std::min(n, m) * std::min(n, m);
            }
        }
    }
    return v;
}

double search(const Board& board, int depth) {
    if (depth <= 0) return positional(board);
    double best = positional(board);
    for (const Candidate& cand : candidates(board, false)) {
        for (const auto& [tc, tr] : cand.cells) {
            const double v = weighMerge(cand.k, cand.n) +
                             search(MovePolicy::afterMerge(board, cand.ids, tc, tr), depth - 1);
            best = std::max(best, v);
        }
    }
    return best;
}

}  // namespace

Board MovePolicy::afterMerge(const Board& board, const std::vector<int32_t>& group, int column, int row) {
    Board next = board;
    // As the board searches it from the target: the target first, the rest of the group goes.
    std::vector<int32_t> fromTarget = group;
    const auto target = std::find(fromTarget.begin(), fromTarget.end(), board.idAt(column, row));
    if (target != fromTarget.end()) std::rotate(fromTarget.begin(), target, target + 1);
    next.merge(Board::positionOf(column, row), fromTarget);
    while (next.fallOneRow(true)) {
    }
    return next;
}

int MovePolicy::bestScore(const Board& board) {
    int best = 0;
    for (const Candidate& cand : candidates(board, false)) best = std::max(best, cand.k * cand.n * cand.n);
    return best;
}

MovePolicy::Move MovePolicy::choose(const Board& board, bool tutorial) {
    Move best;
    double bestValue = -1e300;
    for (const Candidate& cand : candidates(board, tutorial)) {
        for (const auto& [tc, tr] : cand.cells) {
            const double value =
                weighMerge(cand.k, cand.n) + search(afterMerge(board, cand.ids, tc, tr), kDepth - 1);
            if (value > bestValue) {
                bestValue = value;
                best.found = true;
                best.targetColumn = tc;
                best.targetRow = tr;
                best.groupSize = cand.k;
                best.number = cand.n;
                // Press on another cell of the group and slide to the target, as a player does.
                const Cell& other =
                    cand.cells[0][0] == tc && cand.cells[0][1] == tr ? cand.cells[1] : cand.cells[0];
                best.pressColumn = other[0];
                best.pressRow = other[1];
            }
        }
    }
    return best;
}

}  // namespace numora
