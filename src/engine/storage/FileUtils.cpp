#include "engine/storage/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/base/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

std::string withSeparator(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

std::string defaultWritablePath() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return withSeparator(xdg) + "numora/";
    if (const char* home = std::getenv("HOME"); home && *home)
        return withSeparator(home) + ".local/share/numora/";
    return withSeparator(fs::temp_directory_path().string()) + "numora/";
}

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

}  // namespace

FileUtils& FileUtils::shared() {
    static FileUtils utils;
    return utils;
}

FileUtils::FileUtils() = default;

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
    fs::create_directories(path, ec);
    return isDirectoryExist(path);
}

bool FileUtils::removeFile(const std::string& path) const {
    std::error_code ec;
    bool removed = fs::remove(path, ec);
    if (removed) notifyWritten(path);
    return removed;
}

std::string FileUtils::getStringFromFile(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool FileUtils::writeStringToFile(const std::string& content, const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.flush();
    if (!out) return false;
    out.close();
    notifyWritten(path);
    return true;
}

bool FileUtils::writeStringAtomically(const std::string& content, const std::string& path) const {
    std::string tempPath = path + ".tmp";
    int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        ENGINE_LOG("files", "cannot write %s", tempPath.c_str());
        return false;
    }
    bool ok = writeAll(fd, content) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(tempPath.c_str());
        ENGINE_LOG("files", "cannot write %s", tempPath.c_str());
        return false;
    }
    if (atomicHook_ && !atomicHook_(tempPath)) return false;
    if (::rename(tempPath.c_str(), path.c_str()) != 0) {
        ::unlink(tempPath.c_str());
        ENGINE_LOG("files", "cannot replace %s", path.c_str());
        return false;
    }
    // Make the rename itself durable.
    std::string dir = fs::path(path).parent_path().string();
    int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    notifyWritten(path);
    return true;
}

void FileUtils::setAssetSearchPaths(std::vector<std::string> paths) {
    assetPaths_.clear();
    for (auto& p : paths) addAssetSearchPath(p);
}

void FileUtils::addAssetSearchPath(const std::string& path) { assetPaths_.push_back(withSeparator(path)); }

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    if (filename.empty()) return {};
    if (filename.front() == '/') return isFileExist(filename) ? filename : std::string();
    for (const auto& dir : assetPaths_) {
        std::string candidate = dir + filename;
        if (isFileExist(candidate)) return candidate;
    }
    if (isFileExist(filename)) return filename;
    return {};
}

}  // namespace engine
