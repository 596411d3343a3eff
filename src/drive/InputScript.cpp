/*
 * Loads a script and sorts its lines into two groups: the state to set up before the game starts
 * (board, scores, settings) and the commands to run in order afterwards. load() gets the text,
 * through FileUtils for a regular file or a bounded read for a stream, and passes it to parse().
 * parse() checks each line in full as it reads it, so a mistake is reported with its line before
 * the script is used.
 */
#include "drive/InputScript.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "drive/TerminalText.h"
#include "engine/storage/FileUtils.h"

namespace numora {

namespace {

// Without a '#', find() gives npos and substr() keeps the whole line. Words split at white space
// only, so no argument can contain a space or a '#'.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> result;
    std::istringstream in(line.substr(0, line.find('#')));
    std::string word;
    while (in >> word) result.push_back(word);
    return result;
}

// The whole word must be a number that fits T; "5s" fails because reading stops at the s.
template <typename T>
bool number(const std::string& text, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// A number that stays finite as the float the game keeps it in: "inf", "nan" and 1e39 would
// reach the settings file or the touch queue as values nothing can use.
bool finiteFloat(const std::string& text, float& out) {
    double d = 0.0;
    // Checked as a double, before the cast: from_chars reads "inf" and "nan" as valid, and 1e39
    // fits a double but not a float.
    if (!number(text, d) || !std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        return false;
    out = static_cast<float>(d);
    return std::isfinite(out);
}

// A pipe, a terminal, /dev/zero: read up to one byte past the limit, then stop.
enum class StreamRead { OK, TOO_LARGE, FAILED };
// Reading one byte beyond the limit tells a stream of exactly `limit` bytes from a longer one.
// With a limit of 10 and 8 bytes read, `room` is 3; an 11th byte means TOO_LARGE.
StreamRead readStream(int fd, std::size_t limit, std::string& out) {
    out.clear();
    char buffer[65536];
    for (;;) {
        // At least 1 here, because the loop goes on only while `out` is within the limit. A
        // request for 0 bytes would return 0 and look like the end of the stream.
        const std::size_t room = limit + 1 - out.size();
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, room));
        if (n == 0) return StreamRead::OK;
        if (n < 0) {
            // A signal interrupted the read before data came; that is no failure, so it is tried
            // again.
            if (errno == EINTR) continue;
            return StreamRead::FAILED;
        }
        out.append(buffer, static_cast<std::size_t>(n));
        if (out.size() > limit) {
            out.clear();
            return StreamRead::TOO_LARGE;
        }
    }
}

}  // namespace

const std::size_t InputScript::kMaxBytes = engine::FileUtils::kRunFileLimit;

bool InputScript::load(const std::string& path, std::string& error) {
    const std::string name = quotedForTerminal(path, 200);
    // The shift by 20 turns bytes into whole MiB. Made once, as both ways of reading can need it.
    const std::string tooLarge =
        "the script " + name + " is larger than " + std::to_string(kMaxBytes >> 20) + " MiB";
    std::string text;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = "cannot read the script " + name + ": " + std::strerror(errno);
        return false;
    }
    // A folder gets its own message here, before it could reach the stream branch below.
    if (S_ISDIR(st.st_mode)) {
        error = "the script " + name + " is a folder";
        return false;
    }
    if (S_ISREG(st.st_mode)) {
        switch (engine::FileUtils::shared().readFile(path, text, kMaxBytes)) {
            case engine::FileUtils::ReadStatus::OK:
                break;
            case engine::FileUtils::ReadStatus::TOO_LARGE:
                error = tooLarge;
                return false;
            default:
                error = "cannot read the script " + name;
                return false;
        }
    } else {
        // Close-on-exec keeps the descriptor out of programs started by this process.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            error = "cannot read the script " + name + ": " + std::strerror(errno);
            return false;
        }
        const StreamRead read = readStream(fd, kMaxBytes, text);
        ::close(fd);
        if (read == StreamRead::TOO_LARGE) {
            error = tooLarge;
            return false;
        }
        if (read == StreamRead::FAILED) {
            error = "cannot read the script " + name;
            return false;
        }
    }
    if (!parse(text, error)) {
        // parse() knows the line but not the path, so the message becomes "path: line N: why".
        error = name + ": " + error;
        return false;
    }
    return true;
}

const std::vector<std::string>& InputScript::buttonNames() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<std::string> names = {
        "new-game", "how-to-play", "sound", "leaderboard",     "rate",     "home",
        "yes",      "no",          "retry", "share-game-over", "continue", "share-victory"};
    return names;
}

// board, score, best and set store their values and `continue`; the other commands fill `c` and
// reach the push at the end of the loop. Settings and commands are appended to what the object
// already holds, so give each script a fresh InputScript.
bool InputScript::parse(const std::string& text, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    std::vector<std::vector<int>> rowsTopFirst;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        const std::vector<std::string> w = words(line);
        if (w.empty()) continue;
        const std::string& op = w[0];
        const std::size_t args = w.size() - 1;
        Command c;
        c.line = lineNumber;
        if (op == "board") {
            if (args != 5) return fail("board wants five numbers a line");
            // The five lines need not be adjacent; they are collected wherever they stand in the
            // script.
            if (rowsTopFirst.size() == 5) return fail("the board has five lines already");
            std::vector<int> row(5);
            for (int i = 0; i < 5; ++i) {
                if (!number(w[static_cast<std::size_t>(i) + 1], row[static_cast<std::size_t>(i)]) ||
                    row[static_cast<std::size_t>(i)] < 1 || row[static_cast<std::size_t>(i)] > 99)
                    return fail("board numbers are whole numbers from 1 to 99");
            }
            rowsTopFirst.push_back(row);
            continue;
        }
        if (op == "score") {
            // When the line is repeated, the last score counts.
            if (args != 1 || !number(w[1], score_) || score_ < 0) return fail("score wants a whole number");
            continue;
        }
        if (op == "best") {
            if (args != 1 || !number(w[1], best_) || best_ < 0) return fail("best wants a whole number");
            continue;
        }
        if (op == "set") {
            if (args != 2) return fail("set wants a key and a value");
            Setting s;
            s.key = w[1];
            const std::string& v = w[2];
            if (v == "true" || v == "false") {
                s.type = Setting::Type::Bool;
                s.boolValue = v == "true";
            } else if (v.find('.') == std::string::npos && number(v, s.intValue)) {
                // "3" is an Int, while "3.0" goes on to Float because of its point. So do "1e3"
                // and 3000000000, which have no point but do not read as an int.
                s.type = Setting::Type::Int;
            } else {
                // from_chars for floats: plain decimal text only.
                if (!finiteFloat(v, s.floatValue))
                    return fail("set wants true, false or a finite number, got " + quotedForTerminal(v));
                s.type = Setting::Type::Float;
            }
            // A repeated key is kept twice, in file order.
            settings_.push_back(s);
            continue;
        }
        if (op == "wait") {
            c.kind = Kind::Wait;
            // Written so that NaN, which compares false both ways, is refused too.
            if (args != 1 || !number(w[1], c.seconds) || !(c.seconds >= 0.0 && c.seconds <= 3600.0))
                return fail("wait wants seconds, from 0 to 3600");
        } else if (op == "tap" || op == "cell") {
            c.kind = op == "tap" ? Kind::Tap : Kind::Cell;
            float x = 0, y = 0;
            if (args != 2 || !finiteFloat(w[1], x) || !finiteFloat(w[2], y))
                return fail(op + " wants two numbers, both finite");
            // The range is tested before the casts, so they stay within int. 2.5 becomes 2,
            // differs and is refused; 4.0 passes.
            if (c.kind == Kind::Cell &&
                (x < 0 || x > 4 || y < 0 || y > 4 || x != static_cast<int>(x) || y != static_cast<int>(y)))
                return fail("cell wants a column and a row from 0 to 4");
            c.x = x;
            c.y = y;
        } else if (op == "button") {
            c.kind = Kind::Button;
            const auto& names = buttonNames();
            if (args != 1 || std::find(names.begin(), names.end(), w[1]) == names.end())
                return fail("button wants one of the button names");
            c.text = w[1];
        } else if (op == "shot") {
            c.kind = Kind::Shot;
            if (args != 1) return fail("shot wants a file name");
            c.text = w[1];
        } else {
            return fail("unknown command " + quotedForTerminal(op));
        }
        // Only commands that run after the start get here, in script order, each with its line
        // number.
        commands_.push_back(c);
    }
    // A short board shows only once the text has ended. No board line at all is fine and leaves
    // hasBoard() false.
    if (!rowsTopFirst.empty() && rowsTopFirst.size() != 5) {
        lineNumber = 0;
        error = "the board needs five lines";
        return false;
    }
    if (!rowsTopFirst.empty()) {
        // The reverse iterators turn the screen's order into the model's: the first line of the
        // file becomes row 4 and the fifth becomes row 0.
        board_.assign(rowsTopFirst.rbegin(), rowsTopFirst.rend());
        boardRows_ = 5;
    }
    return true;
}

}  // namespace numora
