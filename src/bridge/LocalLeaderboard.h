#pragma once

#include <string>
#include <vector>

#include "engine/storage/RecordFile.h"

namespace numora {

// The desktop's leaderboards, in place of a game network: the scores the game submits, kept in
// "leaderboard.json" in the data folder, one JSON object whose members "0" and "1" are arrays of
// whole numbers, written atomically. Each board keeps its best kKept entries, highest first. The
// game submits its score to board 0 and the highest number it reached to board 1.
//
// The file is a record file (RecordFile): one that cannot be read is never written over, and one
// that is damaged (not such an object, another member, a board that is not an array, an entry that
// is not a whole number within 64 bits) is kept aside before it is replaced, and read without the
// parts that are wrong.
class LocalLeaderboard {
  public:
    static constexpr const char* kFileName = "leaderboard.json";
    static constexpr std::size_t kKept = 10;

    // Adds one entry and writes the file. False when the file could not be written (the entry is
    // then kept in memory only).
    bool submit(int board, long long score);
    // The board's entries, highest first (read from the file the first time).
    std::vector<long long> entries(int board);
    // The board as a few lines of text for the terminal.
    std::string describe(int board);

    // The file in the current writable folder.
    static std::string filePath();

  private:
    void load();
    bool loaded_ = false;
    engine::RecordFile file_{"bridge", "the scores of this run are kept until the program ends"};
    std::vector<long long> boards_[2];
};

}  // namespace numora
