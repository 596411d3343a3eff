#pragma once

#include <string>

#include "scores/client/ScoresTransport.h"

namespace numora::scores {

// The desktop's transport: cpp-httplib, one connection a request, blocking the caller (the
// window sends from the outbox's own thread).
class HttplibTransport : public ScoresTransport {
  public:
    // `url`: "http://host:port"; the timeouts in seconds.
    HttplibTransport(std::string url, int connectSeconds, int readSeconds, int writeSeconds = 10);
    void send(const std::string& method, const std::string& path, const std::string& token,
              const std::string& body, Done done) override;

  private:
    std::string url_;
    int connectSeconds_, readSeconds_, writeSeconds_;
};

}  // namespace numora::scores
