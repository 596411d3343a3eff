#pragma once

#include <string>
#include <vector>

namespace numora {

// Where the program looks for its images, font and sounds.
struct AssetFolders {
    std::vector<std::string> searched;  // in search order, each ending with '/'
    std::string error;                  // empty when the folders hold the game's assets
};

// The search list: the folder given on the command line, an installed copy beside the program
// (`programDir`/../share/numora/assets and `programDir`/assets), then the build's own asset folder.
// Empty names are skipped. It is an error when the given folder does not exist, or when no folder
// of the list holds `marker`, a file every asset folder has.
AssetFolders findAssetFolders(const std::string& given, const std::string& builtIn,
                              const std::string& programDir, const std::string& marker);

}  // namespace numora
