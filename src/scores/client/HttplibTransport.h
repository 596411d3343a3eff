#pragma once

#include <memory>
#include <string>

#include "scores/client/ScoresTransport.h"

namespace numora::scores {

// The desktop's transport: cpp-httplib, one connection a request, blocking the caller (the
// window sends from the outbox's own thread).
class HttplibTransport : public ScoresTransport {
  public:
    // `url`: "http://host:port" (a '/' at its end is left out); the timeouts in seconds.
    HttplibTransport(std::string url, int connectSeconds, int readSeconds, int writeSeconds = 10);
    void send(const std::string& method, const std::string& path, const std::string& token,
              const std::string& body, Done done) override;

    // The leaderboard overlay's: in a window each request on a thread of its own (ThreadedTransport)
    // and given up soon, since the overlay then says the board could not be reached; headless,
    // waited for as long as a test's server may take, so a run sees the same frames every time.
    static std::unique_ptr<ScoresTransport> forOverlay(std::string url, bool headless);

  private:
    std::string url_;
    int connectSeconds_, readSeconds_, writeSeconds_;
};

}  // namespace numora::scores
