#pragma once

#include <ctime>
#include <string>

namespace numora {

// A shared picture copied where the player keeps pictures: "$XDG_PICTURES_DIR/Numora/", else
// "~/Pictures/Numora/", named by the date and time ("Numora 2026-12-25 10-00-00.png", then
// "... (2).png" and on when that name is taken), never over a file that is there. The copy is
// written beside its name, flushed, and linked in under the name only if it is still free, so
// nothing is ever half-written under a picture's name.
class PictureExport {
  public:
    struct Result {
        bool saved = false;
        std::string path;     // the copy, when saved
        std::string problem;  // why not, when not ("the folder is full", ...)
    };

    // The folder the copies go to, ending with '/'; empty when neither the pictures folder nor a
    // home folder is known.
    static std::string picturesFolder();
    // Copies `source` into `folder` (made when missing) under a name for `when` (local time).
    static Result save(const std::string& source, const std::string& folder, std::time_t when);
    // "~/Pictures/Numora/" for a path under the home folder; the path itself otherwise.
    static std::string shownPath(const std::string& path);
};

}  // namespace numora
