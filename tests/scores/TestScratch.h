#pragma once

// A folder of a test's own, in memory where the system has it (the game syncs every save),
// removed with everything in it at the end.
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace scorestest {

class Scratch {
  public:
    Scratch() {
        namespace fs = std::filesystem;
        std::string pattern =
            (fs::is_directory("/dev/shm") ? std::string("/dev/shm") : fs::temp_directory_path().string()) +
            "/numora-scores-test-XXXXXX";
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    // Empty when no folder could be made.
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace scorestest
