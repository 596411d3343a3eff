/*
 * Moves whole recordings between memory and a path with POSIX calls, so pipes and devices work as
 * well as regular files. Both directions look at the kind of file first and then loop over partial
 * transfers.
 */
#include "app/RecordingFile.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/storage/FileUtils.h"

namespace numora {

bool readRecordingFile(const std::string& path, std::string& text, std::string& why) {
    constexpr std::size_t limit = engine::FileUtils::kRunFileLimit;
    text.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && S_ISDIR(st.st_mode)) {
        why = "it is a folder";
        // An oversized regular file is refused before reading; a pipe has no such size, so the
        // loop below counts as well.
        ok = false;
    } else if (ok && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > limit) {
        why = "it is larger than 64 MiB";
        ok = false;
    }
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            why = std::strerror(errno);
            ok = false;
        } else if (static_cast<std::size_t>(n) > limit - text.size()) {
            // Measured against the room left; text never grows past the limit, so that subtraction
            // cannot wrap.
            why = "it is larger than 64 MiB";
            ok = false;
        } else {
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    // A failure part way hands back no partial text.
    if (!ok) text = std::string();
    return ok;
}

bool writeRecordingFile(const std::string& content, const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return engine::FileUtils::shared().writeStringAtomically(content, path);
    if (S_ISDIR(st.st_mode)) return false;
    // Neither created nor truncated: the pipe or device is already there.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = true;
    // One write may take only part of the content, so done moves on by what was accepted.
    for (std::size_t done = 0; ok && done < content.size();) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    // close comes first so that it runs after a failed write too, and its own error counts.
    return ::close(fd) == 0 && ok;
}

}  // namespace numora
