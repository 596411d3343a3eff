#pragma once

#include <string>
#include <vector>

#include "engine/base/Log.h"

namespace storagetest {

// Every log and warning line written while the object lives.
class LogLines {
  public:
    LogLines() {
        engine::Log::setSink([this](const std::string&, const std::string& line) { lines_.push_back(line); });
    }
    ~LogLines() { engine::Log::setSink(nullptr); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    // How many lines hold `part`.
    int count(const std::string& part) const {
        int n = 0;
        for (const std::string& line : lines_) n += line.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    const std::vector<std::string>& lines() const { return lines_; }

  private:
    std::vector<std::string> lines_;
};

}  // namespace storagetest
