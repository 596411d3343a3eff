/*
 * Reads one small file whole, remembers the state it was found in, and lets a later write go ahead
 * only once nothing unreadable or damaged would be lost by it. read() settles found_, and the
 * owner may then call markDamaged() when its own parser refuses the text. replace() runs
 * prepareReplace(), an atomic write and noteWrite() in that order. setAside() moves or copies what
 * must be kept and puts the state back to NOTHING, so later writes pass straight through. Reasons
 * for a refusal go to failure_, while warned_ and writeFailing_ keep the log from repeating
 * itself.
 */
#include "engine/storage/RecordFile.h"

#include <json/reader.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>

#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"

namespace engine {

namespace {

// The file's own name, for the lines that say where its copy goes.
std::string fileName(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

RecordFile::RecordFile(const char* tag, std::string lostOnFailure)
    : tag_(tag), lostOnFailure_(std::move(lostOnFailure)) {}

RecordFile::Found RecordFile::read(const std::string& path) {
    path_ = path;
    text_.clear();
    damaged_ = false;
    setAsidePath_.clear();
    failure_.clear();
    switch (FileUtils::shared().readFile(path, text_, FileUtils::kRecordFileLimit)) {
        case FileUtils::ReadStatus::MISSING:
            found_ = Found::NOTHING;
            break;
        case FileUtils::ReadStatus::OK:
            // A zero-length file counts as no file: it cannot be marked damaged and is replaced
            // without a copy.
            found_ = text_.empty() ? Found::NOTHING : Found::TEXT;
            break;
        case FileUtils::ReadStatus::UNREADABLE: {
            // Taken before the message is built, since the calls that build it may change errno.
            const std::string why = std::strerror(errno);
            found_ = Found::UNREADABLE;
            warnOnce("unreadable", "cannot read " + path + " (" + why +
                                       "); it is kept as it is and nothing is saved over it");
            break;
        }
        case FileUtils::ReadStatus::TOO_LARGE:
            found_ = Found::TOO_LARGE;
            // Shifting right by 20 turns bytes into whole MiB: 3145728 would print as 3.
            warnOnce("too large",
                     path + " is larger than the " + std::to_string(FileUtils::kRecordFileLimit >> 20) +
                         " MiB a record file may hold, so it is not read; it is set aside as " +
                         fileName(path) + ".damaged-<date>-<time> before anything is saved over it");
            break;
    }
    return found_;
}

void RecordFile::markDamaged(const std::string& meanwhile) {
    // Only text that was read can be damaged. Once it has been set aside or saved over, found_ is
    // NOTHING and a late call does nothing.
    if (found_ != Found::TEXT || damaged_) return;
    damaged_ = true;
    warnOnce("damaged", path_ + " is damaged; " + meanwhile + "; it is copied to " + fileName(path_) +
                            ".damaged-<date>-<time> before it is saved over");
}

bool RecordFile::prepareReplace() {
    // The path is empty before the first read() and after forget(); without a read, nobody knows
    // what a write would destroy.
    if (path_.empty()) {
        failure_ = "the file was never read, so it is not saved over";
        return false;
    }
    if (found_ == Found::UNREADABLE) {
        failure_ = path_ + " could not be read, so it is not saved over";
        ENGINE_LOG(tag_, "not saving over %s, which could not be read", path_.c_str());
        return false;
    }
    // A successful setAside() clears both conditions, so if the write then fails, the next attempt
    // does not make a second copy.
    if ((found_ == Found::TOO_LARGE || damaged_) && !setAside()) return false;
    return true;
}

bool RecordFile::noteWrite(bool written) {
    if (written) {
        // What is there now is ours.
        found_ = Found::NOTHING;
        text_.clear();
        failure_.clear();
        writeFailing_ = false;
        return true;
    }
    // errno must still be the failed write's, so a caller that writes by itself has to call this
    // straight afterwards.
    failure_ = "cannot write " + path_ + ": " + std::strerror(errno);
    // Only the first failure in a row is logged: fail, fail, success, fail gives two warnings.
    if (!writeFailing_) ENGINE_WARN(tag_, "%s; %s", failure_.c_str(), lostOnFailure_.c_str());
    writeFailing_ = true;
    return false;
}

bool RecordFile::replace(const std::string& content) {
    if (!prepareReplace()) return false;
    return noteWrite(FileUtils::shared().writeStringAtomically(content, path_));
}

// warned_ and writeFailing_ are left alone, so reading the same path again does not repeat a
// warning already given.
void RecordFile::forget() {
    path_.clear();
    text_.clear();
    found_ = Found::NOTHING;
    damaged_ = false;
    setAsidePath_.clear();
    failure_.clear();
}

std::string RecordFile::setAsideName() const {
    auto& files = FileUtils::shared();
    char stamp[32] = "unknown-time";
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path_ + ".damaged-" + stamp;
    std::string name = base;
    // The stamp is only exact to the second, so a taken name gets "-2", then "-3", up to "-999".
    // The check after the loop tells a free name from running out, which gives an empty string.
    for (int n = 2; files.isFileExist(name) && n < 1000; ++n) name = base + "-" + std::to_string(n);
    return files.isFileExist(name) ? std::string() : name;
}

bool RecordFile::setAside() {
    auto& files = FileUtils::shared();
    const std::string name = setAsideName();
    // A damaged file's bytes are in memory and copied; an oversized one was never read, and is
    // renamed.
    const bool kept =
        !name.empty() &&
        (found_ == Found::TOO_LARGE ? files.moveFile(path_, name) : files.writeStringAtomically(text_, name));
    if (!kept) {
        // With an empty name no file call was made, so errno would say nothing about the cause.
        const std::string why = name.empty() ? "too many copies already" : std::strerror(errno);
        failure_ = "cannot keep " + path_ + " aside (" + why + "), so it is not saved over";
        warnOnce("keep", failure_);
        return false;
    }
    ENGINE_LOG(tag_, "kept the damaged %s as %s", fileName(path_).c_str(), name.c_str());
    setAsidePath_ = name;
    damaged_ = false;
    found_ = Found::NOTHING;
    text_.clear();
    return true;
}

void RecordFile::warnOnce(const std::string& kind, const std::string& message) {
    // insert() reports false in second for a pair already present. The kind is part of the entry,
    // so one file can still get a warning for each different trouble.
    if (warned_.insert(kind + " " + path_).second) ENGINE_WARN(tag_, "%s", message.c_str());
}

bool RecordFile::parseObject(const std::string& text, Json::Value& root) {
    if (text.empty()) return false;
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["stackLimit"] = 64;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // Nesting beyond the stack limit makes the reader throw; that is a damaged file like any other.
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return false;
    } catch (const std::exception&) {
        return false;
    }
    // Valid JSON of another kind is refused only here: "[1, 2]" returns false with the array
    // already in root. Callers must not use root after a false.
    return root.isObject();
}

}  // namespace engine
