/*
 * Reads a script of one command a line into the starting state of a game and a list of inputs to
 * play. The board, score, best and set lines fill members of their own, while wait, tap, cell,
 * button and shot lines join commands_ in script order. A set-up line therefore acts the same
 * wherever it stands among the commands. The first bad line ends the parse with its number in the
 * error.
 */
#include "app/InputScript.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace numora {

namespace {

// Without a '#', find gives npos and substr keeps the whole line. A '#' cuts even inside a word,
// so `shot a#b` names the file a, and no argument can hold a space.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> result;
    std::istringstream in(line.substr(0, line.find('#')));
    std::string word;
    while (in >> word) result.push_back(word);
    return result;
}

// The whole word must be used up: "3s" and "+3" are refused, and so is "1.5" when T is an int.
template <typename T>
bool number(const std::string& text, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

const std::vector<std::string>& InputScript::buttonNames() {
    static const std::vector<std::string> names = {
        "new-game", "how-to-play", "sound", "leaderboard",     "rate",     "home",
        "yes",      "no",          "retry", "share-game-over", "continue", "share-victory"};
    return names;
}

// Nothing is cleared first, and what was read before a bad line stays, so use a fresh object for
// each script and only after true.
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
            // Counts rows rather than neighbouring lines, so other commands may stand between the
            // five.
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
            // The spelling picks the type: "1" is an Int and "1.0" a Float because of its point.
            // "1e3" has no point but stops the integer parse at the 'e', so it becomes the Float
            // 1000.
            const std::string& v = w[2];
            if (v == "true" || v == "false") {
                s.type = Setting::Type::Bool;
                s.boolValue = v == "true";
            } else if (v.find('.') == std::string::npos && number(v, s.intValue)) {
                s.type = Setting::Type::Int;
            } else {
                // from_chars for floats: plain decimal text only.
                double d = 0.0;
                if (!number(v, d)) return fail("set wants true, false or a number, got '" + v + "'");
                s.type = Setting::Type::Float;
                s.floatValue = static_cast<float>(d);
            }
            settings_.push_back(s);
            continue;
        }
        if (op == "wait") {
            c.kind = Kind::Wait;
            if (args != 1 || !number(w[1], c.seconds) || c.seconds < 0.0 || c.seconds > 3600.0)
                return fail("wait wants seconds, from 0 to 3600");
        } else if (op == "tap" || op == "cell") {
            c.kind = op == "tap" ? Kind::Tap : Kind::Cell;
            double x = 0, y = 0;
            if (args != 2 || !number(w[1], x) || !number(w[2], y)) return fail(op + " wants two numbers");
            // A cell must be whole: 2.5 differs from its cast, 2, and is refused, while 2.0
            // passes. A tap keeps its fraction and has no range here.
            if (c.kind == Kind::Cell &&
                (x < 0 || x > 4 || y < 0 || y > 4 || x != static_cast<int>(x) || y != static_cast<int>(y)))
                return fail("cell wants a column and a row from 0 to 4");
            c.x = static_cast<float>(x);
            c.y = static_cast<float>(y);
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
            return fail("unknown command '" + op + "'");
        }
        commands_.push_back(c);
    }
    // A short board shows only once the text has ended, so this error names no line. No board line
    // at all is fine.
    if (!rowsTopFirst.empty() && rowsTopFirst.size() != 5) {
        lineNumber = 0;
        error = "the board needs five lines";
        return false;
    }
    if (!rowsTopFirst.empty()) {
        // The script shows the top row first, but board_ starts with the bottom one: the fifth
        // line becomes board_[0].
        board_.assign(rowsTopFirst.rbegin(), rowsTopFirst.rend());
        boardRows_ = 5;
    }
    return true;
}

}  // namespace numora
