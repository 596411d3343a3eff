#include "app/AssetFolders.h"

#include <filesystem>

namespace numora {

namespace fs = std::filesystem;

AssetFolders findAssetFolders(const std::string& given, const std::string& builtIn,
                              const std::string& programDir, const std::string& marker) {
    AssetFolders result;
    std::error_code ec;
    if (!given.empty() && !fs::is_directory(given, ec)) {
        result.error = "the asset folder " + given + " (--assets-dir) does not exist";
        return result;
    }
    auto add = [&](const std::string& folder) {
        if (folder.empty()) return;
        result.searched.push_back(folder.back() == '/' ? folder : folder + "/");
    };
    add(given);
    // An installed program finds its own copy first, even where the tree it was built in is still
    // there; a program in the build tree has no such copy beside it and goes on to the build's.
    if (!programDir.empty()) {
        add((fs::path(programDir) / "../share/numora/assets").lexically_normal().string());
        add((fs::path(programDir) / "assets").string());
    }
    add(builtIn);
    for (const std::string& folder : result.searched) {
        if (fs::is_regular_file(folder + marker, ec)) return result;
    }
    std::string list;
    for (const std::string& folder : result.searched) list += (list.empty() ? "" : ", ") + folder;
    result.error = "no game assets found (looked for " + marker + " in " +
                   (list.empty() ? "no folder" : list) +
                   "); build them with 'make run' or name their folder with --assets-dir";
    return result;
}

}  // namespace numora
