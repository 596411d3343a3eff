/*
 * Runs every blocking call on a detached thread of its own and brings the answer back to the
 * thread that polls. send() files the callback under a new id, and the worker returns that id with
 * its answer, so callbacks and waiting_ stay on the caller's side and only the list of answers
 * needs the mutex.
 */
#include "scores/client/ThreadedTransport.h"

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace numora::scores {

struct ThreadedTransport::Answers {
    std::mutex mutex;
    std::vector<std::pair<int, ScoresAnswer>> came;
};

ThreadedTransport::ThreadedTransport(std::shared_ptr<ScoresTransport> blocking)
    : blocking_(std::move(blocking)), answers_(std::make_shared<Answers>()) {}

ThreadedTransport::~ThreadedTransport() = default;

void ThreadedTransport::send(const std::string& method, const std::string& path, const std::string& token,
                             const std::string& body, Done done) {
    const int id = next_++;
    waiting_.emplace(id, std::move(done));
    // The thread holds shared pointers and copies, not this, so it can finish after the transport
    // is gone.
    std::thread([blocking = blocking_, answers = answers_, id, method, path, token, body] {
        ScoresAnswer answer = blocking->call(method, path, token, body);
        std::lock_guard<std::mutex> lock(answers->mutex);
        answers->came.emplace_back(id, std::move(answer));
    }).detach();
}

void ThreadedTransport::poll() {
    std::vector<std::pair<int, ScoresAnswer>> came;
    {
        std::lock_guard<std::mutex> lock(answers_->mutex);
        came.swap(answers_->came);
    }
    // The callbacks may send again.
    for (auto& [id, answer] : came) {
        auto it = waiting_.find(id);
        if (it == waiting_.end()) continue;
        Done done = std::move(it->second);
        // Erased before the call, so pending() asked from inside the callback no longer counts
        // this request.
        waiting_.erase(it);
        done(answer);
    }
}

}  // namespace numora::scores
