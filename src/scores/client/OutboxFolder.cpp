/*
 * Lists the finished games still waiting in a folder and decides, from the server's answer, what
 * becomes of each file. An accepted game's file is deleted, a refused one moves to a neighbouring
 * folder, and in other cases it stays to be sent again. The file name carries the game's id, which
 * also makes up the submission path.
 */
#include "scores/client/OutboxFolder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"

namespace numora::scores::outbox {

namespace fs = std::filesystem;

namespace {
constexpr const char* kTag = "scores";
}

std::vector<std::pair<std::string, int64_t>> waitingGames(const std::string& folder) {
    std::vector<std::pair<std::string, int64_t>> out;
    std::error_code ec;
    // With the error code given, a folder that cannot be opened yields an empty list instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // The shortest name that fits is one digit and the ending, as in "7.json", six characters.
        if (name.size() < 6 || name.compare(name.size() - 5, 5, ".json") != 0) continue;
        const std::string digits = name.substr(0, name.size() - 5);
        // Eighteen digits always fit in 64 signed bits, so std::stoll below cannot throw.
        if (digits.empty() || digits.size() > 18 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        out.emplace_back(entry.path().string(), std::stoll(digits));
    }
    // Sorted by number, not by name, so game 9 comes before game 10.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return out;
}

std::string submissionPath(int64_t game) { return "/api/v1/games/" + std::to_string(game) + "/submission"; }

// True means the game is settled, false that it should be sent again.
bool settle(const std::string& folder, const std::string& file, int64_t game, const ScoresAnswer& answer) {
    if (!answer.reached) {
        ENGINE_LOG(kTag, "game %lld: the server did not answer; it waits", static_cast<long long>(game));
        return false;
    }
    const int status = answer.status;
    // A 409 whose body says "(accepted)" counts as success, as when an earlier send got through
    // but its answer was lost. Any other 409 waits.
    const bool accepted =
        status == 201 || (status == 409 && answer.body.find("(accepted)") != std::string::npos);
    if (accepted) {
        ENGINE_LOG(kTag, "game %lld: accepted", static_cast<long long>(game));
        std::error_code ec;
        fs::remove(file, ec);
        return true;
    }
    if (status == 400 || status == 401 || status == 403 || status == 404 || status == 413 || status == 422) {
        // Refused for good: kept aside with the answer, never sent again.
        const std::string refused = fs::path(folder).parent_path().parent_path().string() + "/refused/";
        // The folder is expected to end in '/': "data/outbox/" gives "data/refused/", while
        // without the slash the result would lie one level higher.
        engine::FileUtils::shared().createDirectory(refused);
        engine::FileUtils::shared().writeStringAtomically(answer.body,
                                                          refused + std::to_string(game) + ".answer.json");
        std::error_code ec;
        fs::rename(file, refused + std::to_string(game) + ".json", ec);
        std::fprintf(stderr, "numora: the scores server refused game %lld: %s\n",
                     static_cast<long long>(game), answer.body.c_str());
        return true;
    }
    ENGINE_LOG(kTag, "game %lld: the server answered %d; it waits", static_cast<long long>(game), status);
    return false;
}

}  // namespace numora::scores::outbox
