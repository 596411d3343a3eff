#include "scores/client/ScoresOutbox.h"

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"

namespace numora::scores {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTag = "scores";

std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The waiting games, oldest number first: (file, game).
std::vector<std::pair<std::string, int64_t>> waitingGames(const std::string& folder) {
    std::vector<std::pair<std::string, int64_t>> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() < 6 || name.compare(name.size() - 5, 5, ".json") != 0) continue;
        const std::string digits = name.substr(0, name.size() - 5);
        if (digits.empty() || digits.size() > 18 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        out.emplace_back(entry.path().string(), std::stoll(digits));
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return out;
}

}  // namespace

ScoresOutbox::ScoresOutbox(std::string baseUrl, std::string folder, std::string token)
    : shared_(std::make_shared<Shared>()) {
    shared_->baseUrl = std::move(baseUrl);
    shared_->folder = std::move(folder);
    shared_->token = std::move(token);
    engine::FileUtils::shared().createDirectory(shared_->folder);
}

ScoresOutbox::~ScoresOutbox() {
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
        shared_->poked = true;
    }
    shared_->wake.notify_all();
    return ok;
}

int ScoresOutbox::waiting() const { return static_cast<int>(waitingGames(shared_->folder).size()); }

int ScoresOutbox::sendAll() { return sendAll(*shared_); }

ScoresOutbox::Outcome ScoresOutbox::sendOne(const Shared& s, const std::string& file, int64_t game) {
    httplib::Client client(s.baseUrl);
    client.set_connection_timeout(5, 0);
    client.set_read_timeout(60, 0);  // the server replays the game before it answers
    client.set_write_timeout(10, 0);
    const std::string body = readWhole(file);
    auto res = client.Post(("/api/v1/games/" + std::to_string(game) + "/submission").c_str(),
                           {{"Authorization", "Bearer " + s.token}}, body, "application/json");
    if (!res) {
        ENGINE_LOG(kTag, "game %lld: the server did not answer; it waits", static_cast<long long>(game));
        return Outcome::Later;
    }
    const int status = res->status;
    const bool accepted =
        status == 201 || (status == 409 && res->body.find("(accepted)") != std::string::npos);
    if (accepted) {
        ENGINE_LOG(kTag, "game %lld: accepted", static_cast<long long>(game));
        std::error_code ec;
        fs::remove(file, ec);
        return Outcome::Done;
    }
    if (status == 400 || status == 401 || status == 403 || status == 404 || status == 413 || status == 422) {
        // Refused for good: kept aside with the answer, never sent again.
        const std::string refused = fs::path(s.folder).parent_path().parent_path().string() + "/refused/";
        engine::FileUtils::shared().createDirectory(refused);
        engine::FileUtils::shared().writeStringAtomically(res->body,
                                                          refused + std::to_string(game) + ".answer.json");
        std::error_code ec;
        fs::rename(file, refused + std::to_string(game) + ".json", ec);
        std::fprintf(stderr, "numora: the scores server refused game %lld: %s\n",
                     static_cast<long long>(game), res->body.c_str());
        return Outcome::Done;
    }
    ENGINE_LOG(kTag, "game %lld: the server answered %d; it waits", static_cast<long long>(game), status);
    return Outcome::Later;
}

int ScoresOutbox::sendAll(const Shared& s) {
    int left = 0;
    for (const auto& [file, game] : waitingGames(s.folder))
        if (sendOne(s, file, game) == Outcome::Later) ++left;
    return left;
}

void ScoresOutbox::startBackground() {
    if (thread_.joinable()) return;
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
                backoff = std::min<std::chrono::seconds>(backoff * 2, std::chrono::minutes(5));
            }
        }
        if (s->stop) {
            s->finished = true;
            s->wake.notify_all();
            return;
        }
        s->poked = false;
    }
}

}  // namespace numora::scores
