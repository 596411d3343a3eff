#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace numora::scores {

// Finished ranked games waiting to be sent, one file each in "<data folder>scores/outbox/", written
// before anything is sent, so nothing is lost when the program closes or the network is down.
// A game leaves the outbox when the server has answered for it: accepted (or accepted already),
// or refused (kept aside in "scores/refused/" with the server's answer). Failures to reach it, and
// its own trouble (429, 5xx), leave the game there for the next try, with back-off.
class ScoresOutbox {
  public:
    ScoresOutbox(std::string baseUrl, std::string folder, std::string token);
    ~ScoresOutbox();
    ScoresOutbox(const ScoresOutbox&) = delete;
    ScoresOutbox& operator=(const ScoresOutbox&) = delete;

    // Writes a game's submission body into the outbox. False when it cannot be written.
    bool add(int64_t game, const std::string& body);
    // Tries every waiting game once, now, waiting for each answer; how many are still waiting.
    int sendAll();
    // Sends in a background thread from now on: at once, after each add(), and again with
    // back-off (1 s doubling to 5 min) while games wait. The destructor stops it; a request
    // still waiting on a slow server then is left to end with the program (the closing window
    // waits for it at most a second; the game is still in the outbox until it is answered).
    void startBackground();
    int waiting() const;

  private:
    enum class Outcome { Done, Later };
    // What the sending thread shares with the outbox, kept alive by whichever ends last.
    struct Shared {
        std::string baseUrl, folder, token;
        std::mutex mutex;
        std::condition_variable wake;
        bool stop = false;
        bool poked = false;
        bool finished = false;
    };
    static Outcome sendOne(const Shared& s, const std::string& file, int64_t game);
    static int sendAll(const Shared& s);
    static void loop(std::shared_ptr<Shared> s);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace numora::scores
