#pragma once

#include <functional>
#include <string>

namespace numora::scores {

// One answer of the scores server. `reached` false: no answer at all (no server, a timeout, the
// network down); `status` and `body` are then empty.
struct ScoresAnswer {
    bool reached = false;
    int status = 0;
    std::string body;
};

// How the game's side reaches the scores server: the desktop's blocking HTTP client, or the
// browser's fetch(), whose answers arrive while the page runs on. Paths are the API's own
// ("/api/v1/..."), against the server the transport was made for.
class ScoresTransport {
  public:
    using Done = std::function<void(const ScoresAnswer&)>;
    virtual ~ScoresTransport() = default;

    // A GET (`method` "GET", no body), or a POST or PUT of a JSON body, with the player's token when
    // `token` is not empty. `done` runs once with the answer: before send() returns on a
    // blocking transport, from a later poll() on the browser's.
    virtual void send(const std::string& method, const std::string& path, const std::string& token,
                      const std::string& body, Done done) = 0;
    // Delivers the answers that came since (the page calls it once a frame).
    virtual void poll() {}
    // Requests sent and not answered yet.
    virtual int pending() const { return 0; }

    // A blocking transport's answer, as a value.
    ScoresAnswer call(const std::string& method, const std::string& path, const std::string& token,
                      const std::string& body) {
        ScoresAnswer out;
        send(method, path, token, body, [&out](const ScoresAnswer& a) { out = a; });
        return out;
    }
};

}  // namespace numora::scores
