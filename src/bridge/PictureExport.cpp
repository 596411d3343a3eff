/*
 * Copies a picture into a folder in two stages. save() reads the whole source into memory before
 * it touches the folder, writes the bytes to a hidden temporary file there, and then claims a
 * dated name for them. Each failure returns early with a problem text, and every way out after the
 * temporary file exists unlinks it. picturesFolder() gives a folder to pass in and shownPath()
 * shortens a path for display; no state is kept between calls.
 */
#include "bridge/PictureExport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/storage/FileUtils.h"

namespace numora {

namespace {

// A shared picture is a board's capture, well under this.
constexpr std::size_t kMaxPictureBytes = 64u * 1024u * 1024u;
// Bounds the search for a free name, so the last one tried within a second ends in "(1000)".
constexpr int kMaxNames = 1000;

// Empty when HOME is unset, empty or relative; callers treat that as having no home folder.
std::string home() {
    const char* h = std::getenv("HOME");
    return h && *h == '/' ? std::string(h) : std::string();
}

std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// Takes an errno value; the caller must save it before another system call can overwrite it.
std::string problemFor(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return "the disk is full";
        case EROFS:
            return "the folder is read-only";
        case EACCES:
        case EPERM:
            return "the folder may not be written";
        default:
            return std::strerror(error);
    }
}

// Loops because write() may take only part of the bytes. A call interrupted by a signal is
// repeated; on any other failure errno is left for the caller to read.
bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string PictureExport::picturesFolder() {
    // Only an absolute folder: a relative one would land wherever the game was started from.
    const char* pictures = std::getenv("XDG_PICTURES_DIR");
    // "/data/pics" and "/data/pics/" both give "/data/pics/Numora/".
    if (pictures && *pictures == '/') return withSlash(pictures) + "Numora/";
    const std::string h = home();
    return h.empty() ? std::string() : withSlash(h) + "Pictures/Numora/";
}

std::string PictureExport::shownPath(const std::string& path) {
    const std::string h = withSlash(home());
    // The trailing slash in the prefix keeps "/home/ab/x" from matching the home "/home/a". The
    // size test rules out both an empty home and "/", which would match every absolute path.
    if (h.size() > 1 && path.rfind(h, 0) == 0) return "~/" + path.substr(h.size());
    return path;
}

PictureExport::Result PictureExport::save(const std::string& source, const std::string& folder,
                                          std::time_t when) {
    Result result;
    std::string bytes;
    const auto read = engine::FileUtils::shared().readFile(source, bytes, kMaxPictureBytes);
    // A missing, oversized or empty source gets the same answer, before any folder is made.
    if (read != engine::FileUtils::ReadStatus::OK || bytes.empty()) {
        result.problem = "there is no picture of the game yet";
        return result;
    }
    if (folder.empty()) {
        result.problem = "there is no pictures folder (no home folder)";
        return result;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // When the path exists but is no folder, ec holds no error, so ENOTDIR stands in for it.
    if (ec || !std::filesystem::is_directory(folder, ec)) {
        result.problem = problemFor(ec ? ec.value() : ENOTDIR);
        return result;
    }

    // The copy under a name of its own first, complete and on the disk.
    std::string temporary = withSlash(folder) + ".numora-share-XXXXXX";
    // mkstemp() replaces the six X in place, so from here on the string holds the real name that
    // link() and unlink() need. Being in the target folder keeps the later link on one file
    // system.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        result.problem = problemFor(errno);
        return result;
    }
    ::fchmod(fd, 0644);
    // The bytes are flushed before any link, so a picture's name never points at data still
    // waiting to be written. errno is saved next, because close() may change it.
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const int writeError = errno;
    // close() stands first in the test so that the descriptor is released even when writing
    // failed.
    if (::close(fd) != 0 || !written) {
        ::unlink(temporary.c_str());
        result.problem = problemFor(written ? errno : writeError);
        return result;
    }

    // Then under the first free name: a link fails where the name is taken, so nothing is replaced.
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M-%S", &local);
    for (int n = 1; n <= kMaxNames; ++n) {
        const std::string name = withSlash(folder) + "Numora " + stamp +
                                 (n == 1 ? std::string() : " (" + std::to_string(n) + ")") + ".png";
        if (::link(temporary.c_str(), name.c_str()) == 0) {
            ::unlink(temporary.c_str());
            result.saved = true;
            result.path = name;
            return result;
        }
        // Someone else's file has this name; the next number is tried.
        if (errno == EEXIST) continue;
        // A folder that cannot link (some shared or removable disks): a name made exclusively.
        if (errno == EPERM || errno == EXDEV || errno == ENOTSUP || errno == EOPNOTSUPP) {
            // O_EXCL keeps the rule that nothing is replaced: a taken name fails with EEXIST and
            // the loop goes on. The bytes come from memory again, not from the temporary file.
            const int out = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (out < 0 && errno == EEXIST) continue;
            bool ok = out >= 0 && writeAll(out, bytes) && ::fsync(out) == 0;
            const int error = errno;
            if (out >= 0 && ::close(out) != 0) ok = false;
            ::unlink(temporary.c_str());
            if (!ok) {
                // Removes the name only if this call created it; when open() failed there is
                // nothing of ours to remove.
                if (out >= 0) ::unlink(name.c_str());
                result.problem = problemFor(error);
                return result;
            }
            result.saved = true;
            result.path = name;
            return result;
        }
        const int error = errno;
        ::unlink(temporary.c_str());
        result.problem = problemFor(error);
        return result;
    }
    ::unlink(temporary.c_str());
    result.problem = "every name for this second is taken";
    return result;
}

}  // namespace numora
