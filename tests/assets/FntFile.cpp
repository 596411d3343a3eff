/*
 * Parses a text .fnt file into a list of lines, each a tag with its key=value fields, and answers
 * lookups by tag with a linear scan. Values stay as text until number() converts them. Parsing
 * stops at the first malformed line; the lines read before it stay in the list, so callers must
 * check the result of load().
 */
#include "FntFile.h"

#include <cstdlib>
#include <fstream>

namespace assettest {

// The whole value must be a decimal integer: "12" gives 12, while "1,2", "12px" and an empty value
// give the fallback.
int FntFile::Line::number(const std::string& key, int fallback) const {
    auto it = fields.find(key);
    if (it == fields.end()) return fallback;
    char* end = nullptr;
    const long v = std::strtol(it->second.c_str(), &end, 10);
    return (end != nullptr && *end == '\0' && !it->second.empty()) ? static_cast<int>(v) : fallback;
}

bool FntFile::load(const std::string& path) {
    lines_.clear();
    std::ifstream in(path);
    if (!in) {
        error_ = "cannot open " + path;
        return false;
    }
    std::string text;
    int lineNumber = 0;
    while (std::getline(in, text)) {
        ++lineNumber;
        // getline strips only the newline, so a CRLF file would otherwise leave a carriage return
        // in the last value.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.empty()) continue;
        Line line;
        size_t at = text.find(' ');
        line.tag = text.substr(0, at);
        // A line with only a tag has at == npos and skips this loop, ending up with no fields.
        while (at != std::string::npos && at < text.size()) {
            while (at < text.size() && text[at] == ' ') ++at;
            if (at >= text.size()) break;
            const size_t eq = text.find('=', at);
            if (eq == std::string::npos) {
                error_ = "line " + std::to_string(lineNumber) + ": field without '='";
                return false;
            }
            const std::string key = text.substr(at, eq - at);
            std::string value;
            size_t next;
            // Quoted values may contain spaces, so they end at the closing quote and are stored
            // without the quotes.
            if (eq + 1 < text.size() && text[eq + 1] == '"') {
                const size_t close = text.find('"', eq + 2);
                if (close == std::string::npos) {
                    error_ = "line " + std::to_string(lineNumber) + ": unclosed quote";
                    return false;
                }
                value = text.substr(eq + 2, close - eq - 2);
                next = close + 1;
            } else {
                next = text.find(' ', eq + 1);
                value = text.substr(eq + 1, next == std::string::npos ? std::string::npos : next - eq - 1);
            }
            if (key.empty() || line.fields.count(key) != 0) {
                error_ = "line " + std::to_string(lineNumber) + ": empty or repeated key";
                return false;
            }
            line.fields[key] = value;
            at = next;
        }
        lines_.push_back(std::move(line));
    }
    return true;
}

// The pointers refer to elements of lines_, so they are valid only until the next load() or the
// end of this object.
std::vector<const FntFile::Line*> FntFile::lines(const std::string& tag) const {
    std::vector<const Line*> found;
    for (const Line& l : lines_) {
        if (l.tag == tag) found.push_back(&l);
    }
    return found;
}

const FntFile::Line* FntFile::first(const std::string& tag) const {
    for (const Line& l : lines_) {
        if (l.tag == tag) return &l;
    }
    return nullptr;
}

}  // namespace assettest
