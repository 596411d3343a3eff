#pragma once

#include <map>
#include <memory>

#include "scores/client/ScoresTransport.h"

namespace numora::scores {

// A blocking transport made to answer as the browser's does: each request runs on a thread of its
// own and its answer is handed over by poll(), on the caller's thread, so a window's frame never
// waits on the network. A request still under way when this is destroyed ends on its own and its
// answer is dropped.
class ThreadedTransport : public ScoresTransport {
  public:
    // `blocking` must take sends from several threads at once (HttplibTransport does).
    explicit ThreadedTransport(std::shared_ptr<ScoresTransport> blocking);
    ~ThreadedTransport() override;
    ThreadedTransport(const ThreadedTransport&) = delete;
    ThreadedTransport& operator=(const ThreadedTransport&) = delete;

    void send(const std::string& method, const std::string& path, const std::string& token,
              const std::string& body, Done done) override;
    void poll() override;
    int pending() const override { return static_cast<int>(waiting_.size()); }

  private:
    struct Answers;  // what the threads hand over, alive as long as the last of them
    std::shared_ptr<ScoresTransport> blocking_;
    std::shared_ptr<Answers> answers_;
    int next_ = 1;
    std::map<int, Done> waiting_;
};

}  // namespace numora::scores
