/*
 * Finds the per-user data folder, reads files under a size limit, writes them directly or through
 * a temporary and a rename, and resolves asset names against a list of folders. An atomic write
 * goes from createTemporary through writeAll, fsync and rename; removeStaleTemporaries later
 * recognises by name what an interrupted one left. Writes, moves and removeFile call notifyWritten
 * only after they succeed, while the stale cleanup does not call it. Failure paths save errno
 * around cleanup and logging, because callers read the reason from it.
 */
#include "engine/storage/FileUtils.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "engine/base/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTag = "files";
// createTemporary and isStaleTemporaryName share the marker, suffix length and alphabet. Changing
// one can stop the cleanup from recognising temporaries made with the old values.
constexpr const char* kTempMarker = ".tmp-";
constexpr std::size_t kTempSuffixLength = 6;
constexpr char kTempAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// An empty path becomes "/", so setWritablePath and addAssetSearchPath deal with empty input
// before calling this.
std::string withSeparator(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

// An absolute folder from the environment; unset, empty and relative values count as absent.
const char* absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? value : nullptr;
}

// The strings in `entry` point into `buffer`, so the folder is returned as a std::string copy.
// sysconf may give -1 for "no fixed limit"; 16384 bytes are used then.
std::string accountHome() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
    if (!found->pw_dir || found->pw_dir[0] != '/') return {};
    return found->pw_dir;
}

// The first usable source wins. With XDG_DATA_HOME unset and HOME=/home/u the result is
// /home/u/.local/share/numora/.
std::string defaultWritablePath() {
    if (const char* xdg = absoluteVariable("XDG_DATA_HOME")) return withSeparator(xdg) + "numora/";
    if (const char* home = absoluteVariable("HOME")) return withSeparator(home) + ".local/share/numora/";
    std::string home = accountHome();
    if (!home.empty()) return withSeparator(home) + ".local/share/numora/";
    // No home at all: a folder named after the user, so no one else's folder is ever taken for ours
    // (and one made by someone else is refused by isPrivateDirectory).
    std::error_code ec;
    std::string temp = fs::temp_directory_path(ec).string();
    if (ec || temp.empty()) temp = "/tmp";
    return withSeparator(temp) + "numora-" + std::to_string(::getuid()) + "/";
}

// write() may take fewer bytes than asked: if 4 of 10 are accepted, `p` advances by 4 and the loop
// goes on with 6. On false, errno is still the one write() set.
bool writeAll(int fd, const std::string& content) {
    const char* p = content.data();
    size_t left = content.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// Six letters or digits, different in every process and thread.
std::string tempSuffix() {
    // Seeded once per thread, so no lock is needed. Process id and clock are mixed in beside the
    // random device.
    thread_local std::mt19937_64 generator = [] {
        std::random_device device;
        auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        std::seed_seq seeds{device(), device(), static_cast<unsigned>(::getpid()), static_cast<unsigned>(now),
                            static_cast<unsigned>(now >> 32)};
        return std::mt19937_64(seeds);
    }();
    std::string suffix;
    // sizeof counts the terminating null, hence the minus one: 62 characters to pick from.
    for (std::size_t i = 0; i < kTempSuffixLength; ++i)
        suffix += kTempAlphabet[generator() % (sizeof kTempAlphabet - 1)];
    return suffix;
}

// A new file that did not exist before (never an existing file, never through a link), open for
// writing. -1 when none could be made.
int createTemporary(const std::string& path, std::string& tempPath) {
    // Only a name collision is worth another try. Any other error returns at once with open()'s
    // errno.
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = path + kTempMarker + tempSuffix();
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// The suffix must fill the rest of the name exactly: in "save.json.tmp-aB3xY9" the marker is at 9,
// and 9 + 5 + 6 is the full length of 20. A name that starts with the marker does not match this
// form.
bool isStaleTemporaryName(const std::string& name) {
    std::size_t marker = name.rfind(kTempMarker);
    if (marker != std::string::npos && marker > 0 &&
        name.size() == marker + std::char_traits<char>::length(kTempMarker) + kTempSuffixLength) {
        std::string suffix = name.substr(marker + std::char_traits<char>::length(kTempMarker));
        if (suffix.find_first_not_of(kTempAlphabet) == std::string::npos) return true;
    }
    // The fixed name earlier versions used.
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0;
}

}  // namespace

FileUtils& FileUtils::shared() {
    static FileUtils utils;
    return utils;
}

FileUtils::FileUtils() = default;

// The default is worked out on each call until a path is set; setting an empty path brings the
// default back.
std::string FileUtils::getWritablePath() const {
    if (writablePath_.empty()) return defaultWritablePath();
    return writablePath_;
}

void FileUtils::setWritablePath(const std::string& path) {
    writablePath_ = path.empty() ? "" : withSeparator(path);
}

bool FileUtils::isFileExist(const std::string& path) const {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool FileUtils::isDirectoryExist(const std::string& path) const {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool FileUtils::createDirectory(const std::string& path) const {
    std::error_code ec;
    // The result is ignored because it is also false when the folder already existed; the check
    // below decides.
    fs::create_directories(path, ec);
    return isDirectoryExist(path);
}

bool FileUtils::removeFile(const std::string& path) const {
    std::error_code ec;
    bool removed = fs::remove(path, ec);
    if (removed) notifyWritten(path);
    return removed;
}

bool FileUtils::isPrivateDirectory(const std::string& path, std::string* why) const {
    auto refuse = [why](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    struct stat st {};
    // stat follows links, so a linked folder is judged by its target.
    if (::stat(path.c_str(), &st) != 0) return refuse("it does not exist");
    if (!S_ISDIR(st.st_mode)) return refuse("it is not a folder");
    if (st.st_uid != ::geteuid()) return refuse("it belongs to another user");
    if (st.st_mode & S_IWOTH) return refuse("other users may write in it");
    return true;
}

FileUtils::ReadStatus FileUtils::readFile(const std::string& path, std::string& out,
                                          std::size_t maxBytes) const {
    if (readObserver_) readObserver_(path);
    out.clear();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // ENOTDIR means a parent in the path is not a folder, so no file can be there either.
        return errno == ENOENT || errno == ENOTDIR ? ReadStatus::MISSING : ReadStatus::UNREADABLE;
    }
    // Tested before open(), which would wait for a writer on a FIFO.
    if (!S_ISREG(st.st_mode)) return ReadStatus::MISSING;
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) return ReadStatus::TOO_LARGE;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // The file may have vanished since stat(); that still counts as missing.
    if (fd < 0) return errno == ENOENT ? ReadStatus::MISSING : ReadStatus::UNREADABLE;
    auto stop = [&](ReadStatus status) {
        const int error = errno;
        ::close(fd);
        out.clear();
        errno = error;  // the reason the caller may report, not close()'s
        return status;
    };
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return stop(ReadStatus::UNREADABLE);
        }
        // Grew past the limit while being read.
        if (static_cast<std::size_t>(n) > maxBytes - out.size()) return stop(ReadStatus::TOO_LARGE);
        // The check above keeps out.size() within maxBytes, so its subtraction cannot wrap. With a
        // limit of 100 and 90 bytes held, a read of 10 is appended and one of 11 is refused.
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ReadStatus::OK;
}

std::string FileUtils::getStringFromFile(const std::string& path) const {
    std::string text;
    readFile(path, text);
    return text;
}

bool FileUtils::writeStringToFile(const std::string& content, const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Flushed before the test, so an error held back by buffering shows up in the stream state.
    out.flush();
    if (!out) return false;
    out.close();
    notifyWritten(path);
    return true;
}

bool FileUtils::writeStringAtomically(const std::string& content, const std::string& path) const {
    std::string tempPath;
    int fd = createTemporary(path, tempPath);
    if (fd < 0) {
        const int error = errno;
        ENGINE_LOG(kTag, "cannot create a temporary file beside %s", path.c_str());
        errno = error;
        return false;
    }
    // The order matters: a test fault skips writing, and fsync runs only after all bytes are
    // written.
    bool ok = writeFault_ == 0 && writeAll(fd, content) && (!durable_ || ::fsync(fd) == 0);
    int error = writeFault_ != 0 ? writeFault_ : errno;
    // A close() error counts only if nothing failed earlier, so the first reason is kept.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(tempPath.c_str());
        ENGINE_LOG(kTag, "cannot write %s: %s", tempPath.c_str(), std::strerror(error));
        errno = error;
        return false;
    }
    // The temporary is left in place here, as a crash would leave it.
    if (atomicHook_ && !atomicHook_(tempPath)) {
        errno = ECANCELED;
        return false;
    }
    if (::rename(tempPath.c_str(), path.c_str()) != 0) {
        error = errno;
        ::unlink(tempPath.c_str());
        ENGINE_LOG(kTag, "cannot replace %s: %s", path.c_str(), std::strerror(error));
        errno = error;
        return false;
    }
    if (durable_) {
        // Make the rename itself durable.
        std::string dir = fs::path(path).parent_path().string();
        // A bare name such as "save.json" has an empty parent, meaning the working directory.
        // Failures here are not reported, since the new content is already in place.
        int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
    }
    notifyWritten(path);
    return true;
}

bool FileUtils::moveFile(const std::string& from, const std::string& to) const {
    struct stat st {};
    // lstat also sees a dangling link, so that counts as an existing target.
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    if (::rename(from.c_str(), to.c_str()) != 0) return false;
    notifyWritten(from);
    notifyWritten(to);
    return true;
}

int FileUtils::removeStaleTemporaries(const std::string& folder) const {
    int removed = 0;
    std::error_code ec;
    // Links are not followed: only what lies inside the folder itself is looked at.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    // An error while advancing ends the walk, and the count so far is returned.
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::error_code typeError;
        // The link itself is examined, not its target, and fs::remove likewise deletes only the
        // link.
        fs::file_status status = entry.symlink_status(typeError);
        if (typeError) continue;
        if (!fs::is_regular_file(status) && !fs::is_symlink(status)) continue;
        if (!isStaleTemporaryName(entry.path().filename().string())) continue;
        std::error_code removeError;
        if (fs::remove(entry.path(), removeError)) {
            ++removed;
            ENGINE_LOG(kTag, "removed the stale temporary %s", entry.path().c_str());
        }
    }
    return removed;
}

void FileUtils::setAssetSearchPaths(std::vector<std::string> paths) {
    assetPaths_.clear();
    // Added one by one so that empty names are dropped and separators appended.
    for (auto& p : paths) addAssetSearchPath(p);
}

void FileUtils::addAssetSearchPath(const std::string& path) {
    if (path.empty()) return;
    assetPaths_.push_back(withSeparator(path));
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    if (filename.empty()) return {};
    if (filename.front() == '/') return isFileExist(filename) ? filename : std::string();
    for (const auto& dir : assetPaths_) {
        // Plain joining works because each stored folder ends with '/'. The first folder holding
        // the file wins, so earlier ones override later ones.
        std::string candidate = dir + filename;
        if (isFileExist(candidate)) return candidate;
    }
    return {};
}

}  // namespace engine
