#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <json/value.h>

#include "bridge/MessageReceiver.h"

namespace numora {

// Keeps every message text, in order, for tests to read back.
class RecordingReceiver : public MessageReceiver {
  public:
    void receive(const std::string& json) override { texts_.push_back(json); }

    const std::vector<std::string>& texts() const { return texts_; }
    std::size_t size() const { return texts_.size(); }
    void clear() { texts_.clear(); }

    // The message at `index` parsed back; null when out of range or not JSON.
    Json::Value parsed(std::size_t index) const;
    // "calling_method_name" of every message, in order.
    std::vector<std::string> names() const;

  private:
    std::vector<std::string> texts_;
};

}  // namespace numora
