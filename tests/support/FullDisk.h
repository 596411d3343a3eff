#pragma once

// A disk that fills up, for tests of writes that fail, without the machine's /dev/full (which a
// process running as root may have replaced with a plain file) and without mounting anything.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <string>

namespace testsupport {

// While it lives, no regular file this process writes grows past `bytes`: a write beyond fails
// with EFBIG, as on a full disk (SIGXFSZ, which would end the process, is ignored meanwhile).
// A limit the kernel enforces on root too. Keep its scope to the writes under test: gtest's own
// output to a file would fail as well.
class FullDisk {
  public:
    explicit FullDisk(rlim_t bytes) {
        ok_ = ::getrlimit(RLIMIT_FSIZE, &saved_) == 0;
        if (!ok_) return;
        previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FullDisk() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, previousHandler_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // False when the limit could not be set (the test should then fail, not pass untested).
    bool active() const { return ok_; }

    // The same for a child process: a shell line that runs "$0" "$@" with files limited to
    // `blocks` blocks of 512 bytes (sh's ulimit unit); an ignored signal stays ignored past exec.
    static std::string shellPrefix(int blocks) {
        return "trap '' XFSZ; ulimit -f " + std::to_string(blocks) + " && exec \"$0\" \"$@\"";
    }

  private:
    rlimit saved_{};
    void (*previousHandler_)(int) = SIG_DFL;
    bool ok_ = false;
};

// Whether `path` is the kernel's full device (character device 1, 7), whose every write fails.
inline bool isTheFullDevice(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) == 1 &&
           minor(st.st_rdev) == 7;
}

}  // namespace testsupport
