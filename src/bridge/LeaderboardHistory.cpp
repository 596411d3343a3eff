/*
 * Keeps a list of dated scores for each of two boards in memory, backed by one JSON file, and
 * matches them to a board's entries by value. The file is read once, on the first use of a valid
 * board; after that memory is the authority and each new record rewrites the whole file. Times are
 * stored in UTC and turned into local days only when date() is asked for them.
 */
#include "bridge/LeaderboardHistory.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <sstream>

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"

namespace numora {

namespace {

constexpr const char* kTag = "bridge";
constexpr const char* kBoardKeys[2] = {"0", "1"};
// A dates file is a few kilobytes; anything much larger is not ours.
constexpr std::size_t kMaxFileBytes = 64 * 1024;

bool validBoard(int board) { return board == 0 || board == 1; }

std::string isoTime(std::time_t t) {
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// "2026-12-25T10:00:00Z" as the player's own calendar day; "" when it is not such a time.
std::string localDay(const std::string& iso) {
    std::tm utc{};
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char z = 0;
    // All seven fields must be read, the last being the Z. A time with fractions such as
    // 10:00:00.5Z puts the dot there instead and is refused.
    if (std::sscanf(iso.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &z) != 7 || z != 'Z')
        return "";
    utc.tm_year = y - 1900;
    utc.tm_mon = mo - 1;
    utc.tm_mday = d;
    utc.tm_hour = h;
    utc.tm_min = mi;
    utc.tm_sec = s;
    // timegm reads the fields as UTC, where mktime would take them as local time. So
    // 2026-12-25T23:30:00Z gives 2026-12-26 for a player one hour ahead of UTC.
    const std::time_t t = timegm(&utc);
    if (t == static_cast<std::time_t>(-1)) return "";
    std::tm local{};
    localtime_r(&t, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

}  // namespace

std::string LeaderboardHistory::filePath() {
    return engine::FileUtils::shared().getWritablePath() + kFileName;
}

void LeaderboardHistory::load() {
    if (loaded_) return;
    // Set before reading, so a missing or damaged file is not tried again and cannot replace
    // records added since.
    loaded_ = true;
    std::string text;
    if (engine::FileUtils::shared().readFile(filePath(), text, kMaxFileBytes) !=
            engine::FileUtils::ReadStatus::OK ||
        text.empty())
        return;
    Json::CharReaderBuilder builder;
    // The file nests three deep, an object of lists of objects, so 16 leaves ample room.
    builder["stackLimit"] = 16;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    // The reader throws (rather than fails) past its nesting limit: that is a damaged file too.
    bool parsed = false;
    try {
        parsed = reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    } catch (const std::exception&) {
        parsed = false;
    }
    if (!parsed || !root.isObject()) {
        ENGINE_WARN(kTag, "%s is damaged; the leaderboards show no dates", filePath().c_str());
        return;
    }
    for (int b = 0; b < 2; ++b) {
        const Json::Value& list = root[kBoardKeys[b]];
        if (!list.isArray()) continue;
        for (const Json::Value& v : list) {
            // A malformed record is skipped alone; the good ones around it are kept in their
            // order.
            if (!v.isObject() || !v["value"].isInt64() || !v["at"].isString()) continue;
            boards_[b].push_back(Record{v["value"].asInt64(), v["at"].asString()});
            if (boards_[b].size() >= kMaxRecords) break;
        }
    }
}

bool LeaderboardHistory::save() const {
    Json::Value root(Json::objectValue);
    // Both boards are written each time, so load() must have run first or the other board's stored
    // records would be lost. record() sees to that.
    for (int b = 0; b < 2; ++b) {
        Json::Value list(Json::arrayValue);
        for (const Record& r : boards_[b]) {
            Json::Value v(Json::objectValue);
            v["value"] = Json::Int64(r.value);
            v["at"] = r.at;
            list.append(v);
        }
        root[kBoardKeys[b]] = list;
    }
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    if (!engine::FileUtils::shared().writeStringAtomically(Json::writeString(writer, root) + "\n",
                                                           filePath())) {
        ENGINE_WARN(kTag, "cannot write %s", filePath().c_str());
        return false;
    }
    return true;
}

bool LeaderboardHistory::record(int board, long long value, long long lowestKept) {
    if (!validBoard(board)) return false;
    load();
    auto& list = boards_[board];
    list.push_back(Record{value, isoTime(clock_ ? clock_() : std::time(nullptr))});
    // A record equal to the limit stays, since its value is still on the board. The one just added
    // goes too if it lies below.
    std::erase_if(list, [lowestKept](const Record& r) { return r.value < lowestKept; });
    // The oldest stand first, so a list of 41 loses its first record. If saving then fails, the
    // change stays in memory and goes out with the next successful save.
    if (list.size() > kMaxRecords) list.erase(list.begin(), list.end() - static_cast<long>(kMaxRecords));
    return save();
}

std::vector<LeaderboardHistory::Record> LeaderboardHistory::records(int board) {
    if (!validBoard(board)) return {};
    load();
    return boards_[board];
}

LeaderboardHistory::Dated LeaderboardHistory::date(int board, const std::vector<long long>& entries) {
    Dated dated;
    dated.dates.assign(entries.size(), std::string());
    // An unknown board gives no records, so its dates all stay empty.
    const std::vector<Record> list = records(board);
    // Equal values stand oldest first on a board. A run of them takes the records of its value in
    // that order, the newest entries the newest records: entries from before this file (no
    // record) are the oldest of the run.
    for (std::size_t i = 0; i < entries.size();) {
        // Finds the end of the run of equal values, which relies on the entries being sorted so
        // that ties stand together.
        std::size_t end = i;
        while (end < entries.size() && entries[end] == entries[i]) ++end;
        std::vector<std::size_t> own;
        for (std::size_t r = 0; r < list.size(); ++r)
            if (list[r].value == entries[i]) own.push_back(r);
        const std::size_t run = end - i;
        const std::size_t taken = std::min(run, own.size());
        for (std::size_t k = 0; k < taken; ++k) {
            // Example: entries 900, 500, 500, 500 and two records of 500. The run ends at 4 and
            // taken is 2, so entries 2 and 3 get the dates, older first, and entry 1 keeps an
            // empty one.
            const std::size_t entry = end - taken + k, r = own[k];
            dated.dates[entry] = localDay(list[r].at);
            // The last record in the list is the newest one kept; if no entry takes it, latest
            // stays -1.
            if (r + 1 == list.size()) dated.latest = static_cast<int>(entry);
        }
        i = end;
    }
    return dated;
}

}  // namespace numora
