#pragma once

#include <cstdint>
#include <string>

#include "engine/storage/RecordFile.h"
#include "model/Board.h"

namespace numora {

// The saved game in "savedata.json" of the writable folder: a JSON object whose "savedata" is the
// game as JSON text (the score, then the ids and the numbers of the 25 cells column by column,
// each column bottom to top) and whose "hash" is that text's salted hash. An empty file is no
// saved game.
//
// The file is a record file (RecordFile): before write() replaces it, a file that is there but
// does not restore is kept aside as "savedata.json.damaged-<date>-<time>", and one that cannot be
// read is not written over. A write that fails is one warning line and is told by failure().
class SavedGame {
  public:
    static constexpr const char* kFileName = "savedata.json";

    // The file's text for this board and score.
    static std::string textOf(const Board& board, int32_t score);
    // The board (ids, numbers, and the largest id as the id counter) and score of a file's text;
    // false when the text does not restore: not JSON, a hash that does not match, or a board the
    // model cannot hold.
    static bool parse(const std::string& text, Board& board, int32_t& score);

    // Reads the file and checks it, recording what it found so that a damaged one is kept before
    // it is replaced. True with the game when it restores.
    bool read(Board& board, int32_t& score);
    // Replaces the file's content (empty: no saved game), unless what is there must be kept.
    void write(const std::string& text);
    // Why the last write did not reach the disk; empty when it did.
    const std::string& failure() const { return file_.failure(); }

  private:
    engine::RecordFile file_{"model", "the game goes on, but will not resume from here after a restart"};
};

}  // namespace numora
