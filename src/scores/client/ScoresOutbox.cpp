/*
 * Stores submissions as files and sends them, either in the caller's thread or in one background
 * thread. add() writes the file and pokes the thread; loop() makes a pass over the folder, then
 * sleeps until a poke, a stop or the back-off. The mutex guards the three flags, while the
 * address, folder and token are set before the thread starts and then only read.
 */
#include "scores/client/ScoresOutbox.h"

#include <algorithm>
#include <filesystem>

#include "engine/storage/FileUtils.h"
#include "scores/client/ClientFiles.h"
#include "scores/client/HttplibTransport.h"
#include "scores/client/OutboxFolder.h"

namespace numora::scores {

ScoresOutbox::ScoresOutbox(std::string baseUrl, std::string folder, std::string token)
    : shared_(std::make_shared<Shared>()) {
    shared_->baseUrl = std::move(baseUrl);
    shared_->folder = std::move(folder);
    shared_->token = std::move(token);
    engine::FileUtils::shared().createDirectory(shared_->folder);
}

ScoresOutbox::~ScoresOutbox() {
    // loop() looks at `stop` only between passes, so the wait below may run its full second. A
    // detached thread goes on with its own reference to Shared.
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->stop = true;
    shared_->wake.notify_all();
    if (!thread_.joinable()) return;
    // Closing the program must not wait for a slow server: a second, then the request is left.
    if (shared_->wake.wait_for(lock, std::chrono::seconds(1), [this] { return shared_->finished; })) {
        lock.unlock();
        thread_.join();
    } else {
        lock.unlock();
        thread_.detach();
    }
}

bool ScoresOutbox::add(int64_t game, const std::string& body) {
    const bool ok = engine::FileUtils::shared().writeStringAtomically(
        body, shared_->folder + std::to_string(game) + ".json");
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        // The flag remembers an add() made during a pass, when no one is waiting on `wake`; the
        // next wait then returns at once.
        shared_->poked = true;
    }
    shared_->wake.notify_all();
    return ok;
}

int ScoresOutbox::waiting() const { return static_cast<int>(outbox::waitingGames(shared_->folder).size()); }

int ScoresOutbox::sendAll() { return sendAll(*shared_); }

ScoresOutbox::Outcome ScoresOutbox::sendOne(const Shared& s, const std::string& file, int64_t game) {
    // The server replays the game before it answers: a long read.
    HttplibTransport transport(s.baseUrl, 5, 60, 10);
    const std::string body = clientfiles::read(file);
    const ScoresAnswer answer = transport.call("POST", outbox::submissionPath(game), s.token, body);
    return outbox::settle(s.folder, file, game, answer) ? Outcome::Done : Outcome::Later;
}

int ScoresOutbox::sendAll(const Shared& s) {
    int left = 0;
    // The folder is listed once a pass, and a failed game does not keep the following ones from
    // being tried.
    for (const auto& [file, game] : outbox::waitingGames(s.folder))
        if (sendOne(s, file, game) == Outcome::Later) ++left;
    return left;
}

void ScoresOutbox::startBackground() {
    if (thread_.joinable()) return;
    // The thread gets its own shared_ptr, which keeps Shared alive if the destructor leaves it
    // behind.
    thread_ = std::thread(loop, shared_);
}

void ScoresOutbox::loop(std::shared_ptr<Shared> s) {
    auto backoff = std::chrono::seconds(1);
    for (;;) {
        const int left = sendAll(*s);
        std::unique_lock<std::mutex> lock(s->mutex);
        if (!s->stop) {
            if (left == 0) {
                backoff = std::chrono::seconds(1);
                s->wake.wait(lock, [&] { return s->stop || s->poked; });
            } else {
                s->wake.wait_for(lock, backoff, [&] { return s->stop || s->poked; });
                // The waits go 1, 2, 4 and so on to 256 s, then 300 s, as 512 is over the limit. A
                // poke cuts a wait short but does not reset them; a pass that leaves nothing does.
                backoff = std::min<std::chrono::seconds>(backoff * 2, std::chrono::minutes(5));
            }
        }
        if (s->stop) {
            s->finished = true;
            s->wake.notify_all();
            return;
        }
        // Cleared under the lock and before the next listing, so a game added later either is in
        // that listing or sets the flag again.
        s->poked = false;
    }
}

}  // namespace numora::scores
