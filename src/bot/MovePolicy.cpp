#include "bot/MovePolicy.h"

#include <algorithm>
#include <cmath>

namespace numora {

namespace {

bool inTutorialArea(int column, int row) { return column > 0 && column < 4 && row < 2; }

}  // namespace

std::vector<std::array<int, 2>> MovePolicy::groupAt(const Board& board, int column, int row) {
    std::vector<std::array<int, 2>> group;
    const int n = board[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    if (n <= 0) return group;
    bool seen[5][5] = {};
    group.push_back({column, row});
    seen[row][column] = true;
    for (std::size_t i = 0; i < group.size(); ++i) {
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
    b[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] =
        board[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] + 1;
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

namespace {

struct Candidate {
    std::vector<std::array<int, 2>> group;
    int k = 0, n = 0;
};

// Every group of two or more, once each.
std::vector<Candidate> candidates(const MovePolicy::Board& board, bool tutorial) {
    std::vector<Candidate> out;
    bool seen[5][5] = {};
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) {
            if (seen[r][c] || board[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] <= 0) continue;
            auto group = MovePolicy::groupAt(board, c, r);
            for (const auto& [x, y] : group) seen[y][x] = true;
            if (tutorial) {
                std::erase_if(group, [](const std::array<int, 2>& p) { return !inTutorialArea(p[0], p[1]); });
            }
            if (group.size() < 2) continue;
            Candidate cand;
            cand.k = static_cast<int>(group.size());
            cand.n = board[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            cand.group = std::move(group);
            out.push_back(std::move(cand));
        }
    }
    return out;
}

// Weights found by playing thousands of games on the board rules (bench/model/policy_play): this
// set reaches 11 in about a fifth of games, where merging for the score alone almost never does.
// Three moves deep costs about half a millisecond a move; two deep, a tenth, reaches 11 in 5 %.
constexpr double kPair = 3.0;      // two equal neighbours: a merge waiting
constexpr double kStep = 2.0;      // neighbours one apart: a merge makes them equal
constexpr double kLow = 0.5;       // a big number near the bottom, away from the new tiles
constexpr double kExponent = 2.5;  // a merge of k tiles of n is worth k·n^2.5: big numbers first
constexpr int kDepth = 3;          // the move and the best two after it

double weighMerge(int k, int n) { return k * std::pow(static_cast<double>(n), kExponent); }

// How promising a board is with no move played: equal neighbours to merge, neighbours one apart
// that a merge would make equal, and big numbers low where the new tiles do not bury them.
double positional(const MovePolicy::Board& b) {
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
                if (m == n) v += kPair * n * n;
                else if (m == n + 1 || n == m + 1) v += kStep * std::min(n, m) * std::min(n, m);
            }
        }
    }
    return v;
}

double search(const MovePolicy::Board& board, int depth) {
    if (depth <= 0) return positional(board);
    double best = positional(board);
    for (const Candidate& cand : candidates(board, false)) {
        for (const auto& [tc, tr] : cand.group) {
            const double v = weighMerge(cand.k, cand.n) + search(MovePolicy::afterMerge(board, cand.group, tc, tr), depth - 1);
            best = std::max(best, v);
        }
    }
    return best;
}

}  // namespace

MovePolicy::Move MovePolicy::choose(const Board& board, bool tutorial) {
    Move best;
    double bestValue = -1e300;
    for (const Candidate& cand : candidates(board, tutorial)) {
        for (const auto& [tc, tr] : cand.group) {
            const Board next = afterMerge(board, cand.group, tc, tr);
            const double value = weighMerge(cand.k, cand.n) + search(next, kDepth - 1);
            if (value > bestValue) {
                bestValue = value;
                best.found = true;
                best.targetColumn = tc;
                best.targetRow = tr;
                best.groupSize = cand.k;
                best.number = cand.n;
                // Press on another cell of the group and slide to the target, as a player does.
                const auto& other = cand.group[0][0] == tc && cand.group[0][1] == tr ? cand.group[1] : cand.group[0];
                best.pressColumn = other[0];
                best.pressRow = other[1];
            }
        }
    }
    return best;
}

}  // namespace numora
