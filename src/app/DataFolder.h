#pragma once

#include <string>

namespace engine {
class FolderLock;
}

namespace numora {

struct Options;

// The asset folders the program reads: the one given, an installed copy, the build's own
// (`builtIn`). False, with one line on stderr, when none holds the game's assets.
bool setUpAssetPaths(const Options& options, const std::string& builtIn);

// The data folder must be ours alone, and ours for as long as the program runs: a second copy
// writing the same saved game and settings would undo the first one's saves. False, with one line
// on stderr, when it cannot be made, is not private or is held by another copy.
bool setUpWritableDir(const Options& options, engine::FolderLock& lock);

// A replay writes the recording's files into its data folder: only into one that holds nothing
// of a player's yet (a scratch folder, a new or empty one), never over a saved game or records.
bool holdsPlayersFiles(const std::string& dir, std::string& found);

}  // namespace numora
