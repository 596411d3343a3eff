#pragma once

#include <map>
#include <string>
#include <vector>

namespace assettest {

// The text .fnt bitmap-font format, read line by line into tag + key=value fields.
class FntFile {
  public:
    struct Line {
        std::string tag;
        std::map<std::string, std::string> fields;
        int number(const std::string& key, int fallback = -1) const;
        bool has(const std::string& key) const { return fields.count(key) != 0; }
    };

    // False (with error()) on a line that does not parse.
    bool load(const std::string& path);

    // Every line with the tag, in file order.
    std::vector<const Line*> lines(const std::string& tag) const;
    const Line* first(const std::string& tag) const;
    const std::string& error() const { return error_; }

  private:
    std::vector<Line> lines_;
    std::string error_;
};

}  // namespace assettest
