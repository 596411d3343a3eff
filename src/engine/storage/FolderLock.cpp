#include "engine/storage/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace engine {

FolderLock::~FolderLock() { unlock(); }

FolderLock::Result FolderLock::lock(const std::string& folder) {
    unlock();
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += kFileName;
    // The file itself holds nothing; it only carries the lock. Never opened through a link.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return Result::FAILED;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? Result::HELD : Result::FAILED;
    }
    fd_ = fd;
    return Result::LOCKED;
}

void FolderLock::unlock() {
    if (fd_ < 0) return;
    ::close(fd_);  // closing the only descriptor releases the lock
    fd_ = -1;
}

}  // namespace engine
