#pragma once

#include <map>

#include "scores/client/ScoresTransport.h"

namespace numora::scores {

// The page's transport: the browser's fetch() to the page's own origin. send() returns at once;
// the answers are picked up by poll(), once a frame, so no frame ever waits on the network.
// Built into the page only (web/numora_library.js holds the JavaScript side).
class FetchTransport : public ScoresTransport {
  public:
    void send(const std::string& method, const std::string& path, const std::string& token,
              const std::string& body, Done done) override;
    void poll() override;
    int pending() const override { return static_cast<int>(waiting_.size()); }

  private:
    int next_ = 1;
    std::map<int, Done> waiting_;
};

}  // namespace numora::scores
