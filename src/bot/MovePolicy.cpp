#include "bot/MovePolicy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace numora {

namespace {

using Cell = std::array<int, 2>;  // column, row

// Every group of two or more, once each: its tiles as the board's search finds them, and its cells
// in the order the bot tries them as targets (nearest the group's first cell first, each cell's
// neighbours above, below, left, right), which decides between moves that weigh the same. Held in
// place: the search lists the moves of thousands of boards a move.
struct Candidate {
    std::array<int32_t, Board::kCells> ids;
    std::array<Cell, Board::kCells> cells;
    int k = 0, n = 0;
};

// The groups are disjoint, so a board has at most one of two cells per candidate.
struct Candidates {
    std::array<Candidate, Board::kCells / 2> list;
    int size = 0;
    const Candidate* begin() const { return list.data(); }
    const Candidate* end() const { return list.data() + size; }
};

// The cells of the group, nearest its first cell first; returns how many.
int nearestFirst(const Board& board, const Board::GroupIds& group, std::array<Cell, Board::kCells>& cells) {
    bool member[Board::kRows][Board::kColumns] = {};
    for (int32_t id : group) {
        const engine::Vec2 p = board.positionOfId(id);
        member[static_cast<int>(p.y)][static_cast<int>(p.x)] = true;
    }
    const engine::Vec2 first = board.positionOfId(group.ids[0]);
    cells[0] = {static_cast<int>(first.x), static_cast<int>(first.y)};
    int count = 1;
    member[cells[0][1]][cells[0][0]] = false;
    static constexpr int kSteps[4][2] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};
    for (int i = 0; i < count; ++i) {
        for (const auto& step : kSteps) {
            const int x = cells[static_cast<size_t>(i)][0] + step[0], y = cells[static_cast<size_t>(i)][1] + step[1];
            if (x < 0 || x >= Board::kColumns || y < 0 || y >= Board::kRows || !member[y][x]) continue;
            member[y][x] = false;
            cells[static_cast<size_t>(count++)] = {x, y};
        }
    }
    return count;
}

void candidates(const Board& board, bool tutorial, Candidates& out) {
    out.size = 0;
    bool seen[Board::kRows][Board::kColumns] = {};
    Board::GroupIds group;
    std::array<Cell, Board::kCells> cells;
    for (int r = 0; r < Board::kRows; ++r) {
        for (int c = 0; c < Board::kColumns; ++c) {
            if (seen[r][c] || board.idAt(c, r) == 0) continue;
            board.group(c, r, group);
            if (group.size < 2) {
                seen[r][c] = true;
                continue;
            }
            Candidate& cand = out.list[static_cast<size_t>(out.size)];
            int kept = 0;
            const int count = nearestFirst(board, group, cells);
            for (const Cell& cell : std::span(cells.data(), static_cast<size_t>(count))) {
                seen[cell[1]][cell[0]] = true;
                if (tutorial && !Board::isInTutorialArea(Board::positionOf(cell[0], cell[1]))) continue;
                cand.cells[static_cast<size_t>(kept)] = cell;
                cand.ids[static_cast<size_t>(kept)] = board.idAt(cell[0], cell[1]);
                ++kept;
            }
            if (kept < 2) continue;
            cand.k = kept;
            cand.n = board.numberAt(c, r);
            ++out.size;
        }
    }
}

// `next` becomes the board after the candidate's merge into (column, row) and the fall after it.
void playMerge(const Board& board, const int32_t* group, int count, int column, int row, Board& next) {
    next = board;
    // As the board searches it from the target: the target first, the rest of the group goes.
    std::array<int32_t, Board::kCells> fromTarget;
    const auto last = std::copy(group, group + count, fromTarget.begin());
    const auto target = std::find(fromTarget.begin(), last, board.idAt(column, row));
    if (target != last) std::rotate(fromTarget.begin(), target, target + 1);
    next.merge(Board::positionOf(column, row), fromTarget.data(), static_cast<size_t>(count));
    next.settle();
}

// Weights found by playing thousands of games on the board rules (bench/model/policy_play): this
// set reaches 11 in about a fifth of games, where merging for the score alone almost never does.
// Three moves deep costs about half a millisecond a move; two deep, a tenth, reaches 11 in 5 %.
constexpr double kPair = 3.0;      // two equal neighbours: a merge waiting
constexpr double kStep = 2.0;      // neighbours one apart: a merge makes them equal
constexpr double kLow = 0.5;       // a big number near the bottom, away from the new tiles
constexpr double kExponent = 2.5;  // a merge of k tiles of n is worth k·n^2.5: big numbers first
constexpr int kDepth = 3;          // the move and the best two after it

// n^2.5 of the numbers a game reaches, worked out once by std::pow itself so that every weight is
// the same to the last bit as when it is worked out on the spot.
constexpr int kTabledNumbers = 64;
const std::array<double, kTabledNumbers> kMergeWeights = [] {
    std::array<double, kTabledNumbers> weights{};
    for (int n = 0; n < kTabledNumbers; ++n) {
        volatile double base = n;  // worked out at run time, never folded by the compiler
        weights[static_cast<size_t>(n)] = std::pow(static_cast<double>(base), kExponent);
    }
    return weights;
}();

double weighMerge(int k, int n) {
    if (n >= 0 && n < kTabledNumbers) return k * kMergeWeights[static_cast<size_t>(n)];
    return k * std::pow(static_cast<double>(n), kExponent);
}

// The board's worth below is summed in eighths: with every weight a whole number of eighths each
// term is a whole number, so the sum is exact, in any order, and fast in integers.
constexpr int64_t kPairEighths = static_cast<int64_t>(kPair * 8);
constexpr int64_t kStepEighths = static_cast<int64_t>(kStep * 8);
constexpr int64_t kLowEighths = static_cast<int64_t>(kLow * 8 / 4);  // a row nearer the bottom
static_assert(kPairEighths == kPair * 8 && kStepEighths == kStep * 8 && kLowEighths == kLow * 8 / 4,
              "a weight that is not a whole number of eighths needs the sum in doubles");

template <typename Sum>
Sum positionalEighths(const Board::Numbers& b) {
    Sum v = 0;
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) {
            const int n = b[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            if (n <= 0) continue;
            const Sum square = static_cast<Sum>(n) * n;
            v += kLowEighths * square * (4 - r);
            const int right = c < 4 ? b[static_cast<std::size_t>(r)][static_cast<std::size_t>(c + 1)] : 0;
            const int up = r < 4 ? b[static_cast<std::size_t>(r + 1)][static_cast<std::size_t>(c)] : 0;
            for (int m : {right, up}) {
                if (m <= 0) continue;
                if (m == n)
                    v += kPairEighths * square;
                else if (m == n + 1 || n == m + 1)
                    v += kStepEighths * static_cast<Sum>(std::min(n, m)) * std::min(n, m);
            }
        }
    }
    return v;
}

// How promising a board is with no move played: equal neighbours to merge, neighbours one apart
// that a merge would make equal, and big numbers low where the new tiles do not bury them.
double positional(const Board& board) {
    const Board::Numbers& b = board.cellNumbers();
    // The numbers of a game stay far below the bound, where 64 bits hold the sum; only a board
    // set up by hand goes above it.
    bool wide = false;
    for (const auto& row : b)
        for (int n : row) wide |= n > Board::kMaxCellNumber;
    if (wide) return positionalEighths<double>(b) / 8.0;
    return static_cast<double>(positionalEighths<int64_t>(b)) / 8.0;
}

double search(const Board& board, int depth) {
    if (depth <= 0) return positional(board);
    double best = positional(board);
    Candidates moves;
    candidates(board, false, moves);
    Board next;
    for (const Candidate& cand : moves) {
        for (const auto& [tc, tr] : std::span(cand.cells.data(), static_cast<size_t>(cand.k))) {
            playMerge(board, cand.ids.data(), cand.k, tc, tr, next);
            const double v = weighMerge(cand.k, cand.n) + search(next, depth - 1);
            best = std::max(best, v);
        }
    }
    return best;
}

}  // namespace

Board MovePolicy::afterMerge(const Board& board, const std::vector<int32_t>& group, int column, int row) {
    Board next;
    playMerge(board, group.data(), static_cast<int>(group.size()), column, row, next);
    return next;
}

int MovePolicy::bestScore(const Board& board) {
    int best = 0;
    Candidates moves;
    candidates(board, false, moves);
    for (const Candidate& cand : moves) best = std::max(best, cand.k * cand.n * cand.n);
    return best;
}

MovePolicy::Move MovePolicy::choose(const Board& board, bool tutorial) {
    Move best;
    double bestValue = -1e300;
    Candidates moves;
    candidates(board, tutorial, moves);
    Board next;
    for (const Candidate& cand : moves) {
        for (const auto& [tc, tr] : std::span(cand.cells.data(), static_cast<size_t>(cand.k))) {
            playMerge(board, cand.ids.data(), cand.k, tc, tr, next);
            const double value = weighMerge(cand.k, cand.n) + search(next, kDepth - 1);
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
