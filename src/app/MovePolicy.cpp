/*
 * Picks the next merge on a 5×5 board by looking one merge ahead. choose takes groups of equal
 * neighbours from groupAt, plays each onto each of its cells with afterMerge, and adds what
 * bestWeighed finds on the resulting board. Boards are indexed row first, but cells travel as
 * {column, row}, so a swap compiles and gives wrong moves. A cell of 0 is empty, and tiles drop
 * towards row 0.
 */
#include "app/MovePolicy.h"

#include <algorithm>
#include <cmath>

namespace numora {

namespace {

bool inTutorialArea(int column, int row) { return column > 0 && column < 4 && row < 2; }

// A merge's worth to the bot: its score k·n², with higher numbers worth more still, so the bot
// builds towards 11 instead of only clearing the small tiles.
double weigh(int k, int n) { return k * std::pow(static_cast<double>(n), 3.0); }

// Marks whole groups as seen, so each is weighed once. Empty cells come back as empty groups and
// fail the size test; a board without a merge gives 0.
double bestWeighed(const MovePolicy::Board& board) {
    double best = 0;
    bool seen[5][5] = {};
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) {
            if (seen[r][c]) continue;
            const auto group = MovePolicy::groupAt(board, c, r);
            for (const auto& [x, y] : group) seen[y][x] = true;
            if (group.size() < 2) continue;
            best = std::max(best, weigh(static_cast<int>(group.size()),
                                        board[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]));
        }
    }
    return best;
}

}  // namespace

// Flood fill in which the result is also the queue: the loop runs on while cells are appended. The
// starting cell comes first, and an empty start gives an empty group.
std::vector<std::array<int, 2>> MovePolicy::groupAt(const Board& board, int column, int row) {
    std::vector<std::array<int, 2>> group;
    const int n = board[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    if (n <= 0) return group;
    bool seen[5][5] = {};
    group.push_back({column, row});
    seen[row][column] = true;
    for (std::size_t i = 0; i < group.size(); ++i) {
        // A copy, since the push_back below may move the vector's storage.
        const auto [c, r] = group[i];
        const int steps[4][2] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};
        for (const auto& s : steps) {
            const int x = c + s[0], y = r + s[1];
            if (x < 0 || x > 4 || y < 0 || y > 4 || seen[y][x]) continue;
            if (board[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] != n) continue;
            seen[y][x] = true;
            group.push_back({x, y});
        }
    }
    return group;
}

MovePolicy::Board MovePolicy::afterMerge(const Board& board, const std::vector<std::array<int, 2>>& group,
                                         int column, int row) {
    Board b = board;
    for (const auto& [c, r] : group) b[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = 0;
    // Read from the old board: the loop above has just zeroed this cell in b.
    b[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] =
        board[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] + 1;
    // Each column closes its gaps in order: 0, 2, 0, 3, 1 from row 0 up becomes 2, 3, 1, 0, 0.
    // Clearing before writing keeps a tile already in place, where to equals y.
    for (std::size_t x = 0; x < 5; ++x) {
        std::size_t to = 0;
        for (std::size_t y = 0; y < 5; ++y) {
            if (b[y][x] != 0) {
                const int v = b[y][x];
                b[y][x] = 0;
                b[to++][x] = v;
            }
        }
    }
    return b;
}

// The highest k·n² of a single merge, 0 if there is none: three 4s give 3·16 = 48.
int MovePolicy::bestScore(const Board& board) {
    int best = 0;
    bool seen[5][5] = {};
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) {
            if (seen[r][c]) continue;
            const auto group = groupAt(board, c, r);
            for (const auto& [x, y] : group) seen[y][x] = true;
            if (group.size() < 2) continue;
            const int n = board[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            best = std::max(best, static_cast<int>(group.size()) * n * n);
        }
    }
    return best;
}

MovePolicy::Move MovePolicy::choose(const Board& board, bool tutorial) {
    Move best;
    // Below any candidate's value, which is positive, so the first one is taken.
    double bestValue = -1.0;
    bool seen[5][5] = {};
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) {
            if (seen[r][c]) continue;
            auto group = groupAt(board, c, r);
            for (const auto& [x, y] : group) seen[y][x] = true;
            if (tutorial) {
                // Trimmed only after the whole group was marked seen, so the dropped cells do not
                // start it again.
                std::erase_if(group, [](const std::array<int, 2>& p) { return !inTutorialArea(p[0], p[1]); });
            }
            if (group.size() < 2) continue;
            const int n = board[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            const int k = static_cast<int>(group.size());
            for (const auto& [tc, tr] : group) {
                const Board next = afterMerge(board, group, tc, tr);
                // The merge, the merge it opens next, and a little for keeping big numbers low,
                // where the new tiles do not bury them.
                const double value = weigh(k, n) + bestWeighed(next) + (n + 1) * (4 - tr) * 0.5;
                // Three 2s merged at row 0 give 24 + 6 before the follow-up, at row 4 only 24 + 0.
                // On a tie the earlier candidate stays.
                if (value > bestValue) {
                    bestValue = value;
                    best.found = true;
                    best.targetColumn = tc;
                    best.targetRow = tr;
                    best.groupSize = k;
                    best.number = n;
                    // Press on another cell of the group and slide to the target, as a player does.
                    const auto& other = group[0][0] == tc && group[0][1] == tr ? group[1] : group[0];
                    best.pressColumn = other[0];
                    best.pressRow = other[1];
                }
            }
        }
    }
    return best;
}

}  // namespace numora
