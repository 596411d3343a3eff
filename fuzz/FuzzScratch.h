#pragma once

// The folder a fuzz target writes its files in: made once, in memory where the system has a
// memory-backed folder (on a disk, replacing a file by renaming waits for its blocks to be
// written out, which slows fuzzing tenfold), and removed with its files when the target exits.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzzsupport {

inline std::string& scratchPath() {
    static std::string path;
    return path;
}

// `name` goes into the folder's name ("numora-fuzz-<name>-XXXXXX"). Ends with a slash.
inline const std::string& scratchFolder(const char* name) {
    static const std::string& dir = [name]() -> const std::string& {
        std::string parent = "/dev/shm";
        struct stat st {};
        if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || ::access(parent.c_str(), W_OK) != 0) {
            std::error_code ec;
            parent = std::filesystem::temp_directory_path(ec).string();
            if (ec || parent.empty()) parent = "/tmp";
        }
        std::string pattern = parent + "/numora-fuzz-" + name + "-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::fprintf(stderr, "fuzz: cannot make a folder in %s\n", parent.c_str());
            std::abort();
        }
        scratchPath() = pattern + "/";
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratchPath(), ec);
        });
        return scratchPath();
    }();
    return dir;
}

}  // namespace fuzzsupport
