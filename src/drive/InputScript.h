#pragma once

#include <string>
#include <vector>

namespace numora {

// A scripted input file for --script: what a player does, frame by frame, and when to take a
// picture, so any screen can be reached and captured without a hand on the mouse (screenshots
// for the README, reviews of the layouts). One command a line; '#' starts a comment:
//
//   board N N N N N  (five lines of five numbers, top row first, as on screen)
//   score N          the score of that board
//   best N           raises the best-score record to N
//   set KEY VALUE    a stored setting: true / false, a whole number, or a number with a point
//                    (a finite float: inf, nan and 1e39 are refused)
//   wait SECONDS     let the game run (60 frames a second), 0 to 3600
//   tap X Y          a finger down and up at a point (design points, origin bottom-left; finite)
//   cell C R         the same on a board cell (column from the left, row from the bottom)
//   button NAME      the same on a button where it is drawn and nothing above it takes the
//                    touch (its centre when free, see TouchPoint.h): new-game, how-to-play, sound,
//                    leaderboard, rate, home, yes, no, retry, share-game-over, continue,
//                    share-victory
//   shot FILE        capture the next frame to a PNG
//
// board, score, best and set take effect before the game starts (a board is a saved game the game
// resumes); the rest run in order once it has.
class InputScript {
  public:
    enum class Kind { Wait, Tap, Cell, Button, Shot };
    struct Command {
        Kind kind = Kind::Wait;
        int line = 0;
        double seconds = 0.0;  // Wait
        float x = 0, y = 0;    // Tap: point; Cell: column, row
        std::string text;      // Button: name; Shot: file
    };
    struct Setting {
        enum class Type { Bool, Int, Float } type = Type::Bool;
        std::string key;
        bool boolValue = false;
        int intValue = 0;
        float floatValue = 0.0f;
    };

    static const std::vector<std::string>& buttonNames();

    // False with "line N: why" in `error` when the text is not a script. Words of the file that
    // the error repeats are quoted (see TerminalText.h): a script may hold anything.
    bool parse(const std::string& text, std::string& error);
    // Reads the file at `path` and parses it. A script may come from a pipe or any other stream
    // (`--script <(make-script)`, `--script /dev/stdin`): at most kMaxBytes are read from it, so
    // an endless stream such as /dev/zero ends with an error, not a hang or unbounded memory.
    // False with one line in `error` (the path quoted).
    bool load(const std::string& path, std::string& error);
    static const std::size_t kMaxBytes;

    bool hasBoard() const { return boardRows_ == 5; }
    // [row][column], row 0 at the bottom (the model's order), whatever order the file used.
    const std::vector<std::vector<int>>& board() const { return board_; }
    int score() const { return score_; }
    // The best-score record to store; -1 leaves it as it is.
    int best() const { return best_; }
    const std::vector<Setting>& settings() const { return settings_; }
    const std::vector<Command>& commands() const { return commands_; }

  private:
    std::vector<std::vector<int>> board_;
    int boardRows_ = 0;
    int score_ = 0;
    int best_ = -1;
    std::vector<Setting> settings_;
    std::vector<Command> commands_;
};

}  // namespace numora
