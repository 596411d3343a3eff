#include "scores/client/FetchTransport.h"

#include <vector>

extern "C" {
void numora_js_fetch_start(int id, const char* method, const char* path, const char* token, const char* body,
                           int timeoutMs);
// -1 while the request runs; 0 when no answer came; else the status.
int numora_js_fetch_status(int id);
// Its body's length in UTF-8 bytes.
int numora_js_fetch_body_length(int id);
// Copies the answer's body (and forgets the request).
void numora_js_fetch_take_body(int id, char* out, int size);
}

namespace numora::scores {

namespace {
// Starting a game and the player's token are small; a submission waits for the server's replay.
int timeoutFor(const std::string& path) {
    return path.find("/submission") != std::string::npos ? 60000 : 10000;
}
}  // namespace

void FetchTransport::send(const std::string& method, const std::string& path, const std::string& token,
                          const std::string& body, Done done) {
    const int id = next_++;
    waiting_.emplace(id, std::move(done));
    numora_js_fetch_start(id, method.c_str(), path.c_str(), token.c_str(), body.c_str(), timeoutFor(path));
}

void FetchTransport::poll() {
    std::vector<std::pair<Done, ScoresAnswer>> answered;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        const int status = numora_js_fetch_status(it->first);
        if (status < 0) {
            ++it;
            continue;
        }
        ScoresAnswer answer;
        answer.reached = status > 0;
        answer.status = status;
        std::vector<char> buffer(static_cast<std::size_t>(numora_js_fetch_body_length(it->first)) + 1);
        numora_js_fetch_take_body(it->first, buffer.data(), static_cast<int>(buffer.size()));
        answer.body = buffer.data();
        answered.emplace_back(std::move(it->second), std::move(answer));
        it = waiting_.erase(it);
    }
    // The callbacks may send again.
    for (auto& [done, answer] : answered) done(answer);
}

}  // namespace numora::scores
