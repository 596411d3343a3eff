#pragma once

#include <string>
#include <vector>

#include "engine/scene/Node.h"

namespace numora {

// A short notice over the game in its own style: a dark rounded band ("notice.png") with one or
// two lines of white text, near the bottom of the visible area. The director shows it for a few
// seconds (Director::showNotice); it takes no touches.
class NoticeNode : public engine::Node {
  public:
    friend class engine::Factory;
    static constexpr float kSeconds = 4.0f;

    static NoticeNode* createWithLines(const std::vector<std::string>& lines);
    // Shows the lines through the director.
    static NoticeNode* show(const std::vector<std::string>& lines);

    const std::vector<std::string>& getLines() const { return lines_; }

  private:
    bool initWithLines(const std::vector<std::string>& lines);
    std::vector<std::string> lines_;
};

}  // namespace numora
