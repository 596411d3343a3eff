#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace storagetest {

// Makes a file impossible to read (mode 000) while the object lives, in a folder that stays
// writable. Root reads any file, so when the tests run as root this also acts as the "nobody"
// account (who then owns the folder) until the object goes away.
class UnreadableFile {
  public:
    static constexpr uid_t kNobody = 65534;

    UnreadableFile(const std::string& folder, const std::string& file) : file_(file) {
        ::chmod(file.c_str(), 0);
        if (::geteuid() == 0) {
            bool given = ::chown(folder.c_str(), kNobody, static_cast<gid_t>(-1)) == 0;
            asNobody_ = given && ::seteuid(kNobody) == 0;
        }
    }
    ~UnreadableFile() {
        if (asNobody_ && ::seteuid(0) != 0) std::abort();  // the rest of the tests need root back
        ::chmod(file_.c_str(), 0644);
    }
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

  private:
    std::string file_;
    bool asNobody_ = false;
};

}  // namespace storagetest
