#pragma once

#include <set>
#include <string>

#include <json/value.h>

namespace engine {

// One of the game's own small record files in the writable folder (the stored settings, the saved
// game, the leaderboards), read and replaced so that what a player has in it is never lost
// without a word, whatever is found there:
// - a file that is there but cannot be read (permissions, an I/O error) is left alone: nothing is
//   written over it until it has been read again;
// - a file its owner finds damaged (markDamaged) is copied, byte for byte, to
//   "<file>.damaged-<date>-<time>" beside it before the first write replaces it;
// - a file over FileUtils::kRecordFileLimit is none the game wrote (its records take a few
//   hundred bytes), so it is not read; before the first write replaces it, it is renamed to
//   that same kind of name, which costs nothing however large it is.
// Each of these is one warning line, once per file; a write that fails is one warning line, and
// the next failures are quiet until a write succeeds again.
class RecordFile {
  public:
    // What read() found.
    enum class Found {
        NOTHING,     // no file, or an empty one
        TEXT,        // the file's bytes, in text()
        UNREADABLE,  // a file that cannot be read: never written over
        TOO_LARGE,   // over the limit: not read, set aside before it is replaced
    };

    // `tag` names the log lines. `lostOnFailure` ends the warning of a failed write, saying what the
    // player goes without ("the game goes on without it").
    RecordFile(const char* tag, std::string lostOnFailure);

    // Reads the file at `path`, forgetting what an earlier read found.
    Found read(const std::string& path);
    // The path of the last read; empty before the first.
    const std::string& path() const { return path_; }
    const std::string& text() const { return text_; }
    Found found() const { return found_; }
    // The owner's reader refused some or all of the text: it is kept aside before the file is
    // replaced. `meanwhile` says what the game does with it, for the warning ("it reads as empty").
    void markDamaged(const std::string& meanwhile);

    // Whether the file may be replaced now. A damaged or oversized file is set aside first; false
    // when that fails, or when the file could not be read (the reason is in failure()).
    bool prepareReplace();
    // The outcome of a write that replaced the file after prepareReplace(); errno tells why one
    // failed. Returns `written`.
    bool noteWrite(bool written);
    // prepareReplace(), an atomic write of `content` over path(), noteWrite().
    bool replace(const std::string& content);

    // Where the damaged or oversized file was kept; empty when none was set aside since the read.
    const std::string& setAsidePath() const { return setAsidePath_; }
    // Why the last replace did not happen; empty when it did (or before any).
    const std::string& failure() const { return failure_; }
    // Back to the state before any read (the file is left as it is).
    void forget();

    // Parses a JSON object, with nesting limited so that no text can exhaust the stack; false for
    // anything else. Never throws.
    static bool parseObject(const std::string& text, Json::Value& root);

  private:
    bool setAside();
    std::string setAsideName() const;
    void warnOnce(const std::string& kind, const std::string& message);

    const char* tag_;
    std::string lostOnFailure_;
    std::string path_;
    std::string text_;
    Found found_ = Found::NOTHING;
    bool damaged_ = false;
    bool writeFailing_ = false;
    std::string setAsidePath_;
    std::string failure_;
    std::set<std::string> warned_;  // "<kind> <path>": each trouble with a file is said once
};

}  // namespace engine
