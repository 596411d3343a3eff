#pragma once

// Boards the end-to-end tests resume as a saved game, each one move from a known turn of the game.
#include "support/AppHarness.h"

namespace screenstest {

using testsupport::AppHarness;

// [y][x], bottom row first. The two 10s at the bottom left are the only pair: merged into (0, 0)
// they make the first 11, column 1 falls a row and a 1 (a draw of 0) refills its top; nothing on
// the board can merge then.
inline const AppHarness::Board kWinningLastMove = {{
    {10, 10, 3, 8, 7},
    {4, 9, 2, 7, 2},
    {9, 8, 3, 9, 4},
    {2, 6, 2, 4, 5},
    {3, 7, 5, 7, 2},
}};

// The same, with a pair of 2s at the top right left over after the win.
inline const AppHarness::Board kWinning = {{
    {10, 10, 3, 8, 7},
    {4, 9, 2, 7, 2},
    {9, 8, 3, 9, 4},
    {2, 6, 2, 4, 5},
    {3, 7, 5, 2, 2},
}};

// Distinct neighbours everywhere but the two 5s at the bottom of column 0: merged into (0, 0) they
// make a 6 under an 8 (50 points), column 0 falls a row and the refill on top, a 1 (a draw of 0,
// the lowest with 9 on the board), matches nothing: no move is left.
inline const AppHarness::Board kLastMove = {{
    {5, 8, 9, 4, 5},
    {5, 6, 7, 8, 9},
    {8, 9, 4, 5, 6},
    {6, 7, 8, 9, 4},
    {4, 5, 6, 7, 8},
}};

}  // namespace screenstest
