/*
 * Decides whether submitted recordings make up one complete game that ends with the claimed
 * result. A first pass over the parts checks limits, numbering, program version, seeds and files
 * without playing anything. A second pass replays them in order, compares the files each part
 * starts from with those the part before it left, and reads the game's messages for new games and
 * submitted scores. The first check that fails ends the work with its code, so the order of checks
 * decides which code a client sees.
 */
#include "scores/GameVerifier.h"

#include <algorithm>

#include <json/reader.h>
#include <json/value.h>

#include "drive/InputRecording.h"
#include "scores/PartReplayer.h"
#include "scores/SeedChain.h"

namespace numora::scores {

namespace {

Verdict refuse(std::string code, std::string reason) {
    Verdict v;
    v.code = std::move(code);
    v.reason = std::move(reason);
    return v;
}

using Files = std::vector<std::pair<std::string, std::string>>;

// Takes a copy, so two file lists can be compared without regard to the order in which they were
// stored.
Files sorted(Files files) {
    std::sort(files.begin(), files.end());
    return files;
}

const std::string* findFile(const Files& files, const std::string& name) {
    for (const auto& [n, bytes] : files)
        if (n == name) return &bytes;
    return nullptr;
}

// Reads one message line: its name and parameters.
bool readMessage(const std::string& line, std::string& name, Json::Value& params) {
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // The object test must come before the lookups by name, since jsoncpp does not allow those on
    // an array or a plain value.
    if (!reader->parse(line.data(), line.data() + line.size(), &root, &errors) || !root.isObject())
        return false;
    if (!root["calling_method_name"].isString()) return false;
    name = root["calling_method_name"].asString();
    // Null when the message has no parameters, which is why the caller tests isObject before
    // looking inside.
    params = root["calling_method_params"];
    return true;
}

}  // namespace

Verdict verifyGame(uint64_t dealtSeed, const std::vector<SubmittedPart>& parts, int64_t claimedScore,
                   int64_t claimedHighest, const std::string& program, const std::string& scratchDir,
                   const VerifyLimits& limits) {
    if (parts.empty()) return refuse("part_missing", "the game has no part");
    if (parts.size() > limits.maxParts) return refuse("too_large", "the game has too many parts");

    // Everything that can be said without playing comes first: it costs nothing.
    std::vector<InputRecording> recordings(parts.size());
    uint64_t totalFrames = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const int expected = static_cast<int>(i) + 1;
        const SubmittedPart& part = parts[i];
        const std::string which = "part " + std::to_string(expected);
        // Parts must arrive in order from 1 without gaps or repeats: numbers 1, 3 are refused at
        // the second place as part 2 missing.
        if (part.number != expected)
            return refuse("part_missing", "part " + std::to_string(expected) + " is missing");
        if (part.recording.size() > limits.maxPartBytes) return refuse("too_large", which + " is too large");
        std::string error;
        if (!recordings[i].parse(part.recording, error))
            return refuse("record_unreadable", which + " is not a recording: " + error);
        const InputRecording& rec = recordings[i];
        if (rec.program != program)
            return refuse("program_version_unknown", which + " was recorded by numora " +
                                                         (rec.program.empty() ? "(unknown)" : rec.program) +
                                                         ", this server replays numora " + program);
        // The expected seed depends on both the dealt seed and the part number, so a part moved to
        // another place or taken from another game does not match.
        if (rec.seed != partSeed(dealtSeed, expected)) {
            if (expected == 1)
                return refuse("seed_changed", "part 1 does not start from the seed the server dealt");
            return refuse("part_from_another_game",
                          which + " was not played in this game (its seed differs)");
        }
        // Checked before the replay, which restores the recording's files into the scratch folder.
        for (const auto& [name, bytes] : rec.files)
            if (name != "settings.json" && name != "savedata.json")
                return refuse("record_unreadable", which + " carries an unknown file " + name);
        if (expected == 1 && findFile(rec.files, "savedata.json"))
            return refuse("not_a_new_game", "part 1 starts from a saved game, not from a new game");
        // The frame limit covers the sum over the parts, not each part alone. A part with no
        // frames is refused under the same code.
        totalFrames += rec.endFrame;
        if (rec.endFrame == 0 || totalFrames > limits.maxFrames)
            return refuse("too_large", "the game is longer than the server replays");
    }

    Verdict verdict;
    Files previousEnd;
    // Counted across the parts, not per part: a new game in part 1 and another in part 2 make two,
    // and the game is refused.
    int newGames = 0;
    bool ended = false;
    int64_t score = 0, highest = 0;
    bool haveScore = false, haveHighest = false;
    for (std::size_t i = 0; i < recordings.size(); ++i) {
        const std::string which = "part " + std::to_string(i + 1);
        // Tested before replaying, so a part sent after the finished game costs no replay time.
        if (ended) return refuse("parts_after_end", which + " comes after the game ended");
        // Names and bytes must both agree with what the replay of the previous part left, not with
        // anything the client says about it.
        if (i > 0 && sorted(recordings[i].files) != sorted(previousEnd))
            return refuse("part_missing", which + " does not start where part " + std::to_string(i) +
                                              " ended (a part is missing or changed)");
        PartOutcome outcome = replayPart(recordings[i], scratchDir, true);
        verdict.frames += outcome.frames;
        // Kept apart from a divergence: here the replay could not run at all, so nothing was
        // learnt about the recording.
        if (!outcome.played) return refuse("verifier_failed", which + ": " + outcome.failure);
        if (outcome.diverged)
            return refuse("replay_diverged", which + " does not replay as recorded: " + outcome.failure);
        // A launch that resumes the saved game sends its "New Game" before "didInitReceiver":
        // that one goes on with the game, it does not start another.
        bool launched = i == 0;
        for (const std::string& line : outcome.messages) {
            std::string name;
            Json::Value params;
            // A line that is not a named message is passed over and does not refuse the game.
            if (!readMessage(line, name, params)) continue;
            if (name == "didInitReceiver") launched = true;
            if (launched && name == "trackEvent" && params.isObject() && params["category"] == "Game" &&
                params["action"] == "New Game") {
                // A second new game before the end would let a player throw boards away until
                // one pleased: a ranked seed is one game.
                if (++newGames > 1)
                    return refuse("game_restarted", which + " starts a second game before the first ended");
            }
            if (name == "submitScoreReceiver" && params.isObject() && params["leaderboard"].isInt() &&
                params["score"].isIntegral()) {
                const int board = params["leaderboard"].asInt();
                // Only the first submission on each board counts; a later one for the same board
                // changes nothing.
                if (board == 0 && !haveScore) {
                    score = params["score"].asInt64();
                    haveScore = true;
                } else if (board == 1 && !haveHighest) {
                    highest = params["score"].asInt64();
                    haveHighest = true;
                }
                // The two submissions may come in either order, and the game ends once both are
                // in. Leaving the loop here keeps messages of a following game in the same
                // recording from counting as a restart.
                if (haveScore && haveHighest) {
                    ended = true;
                    break;
                }
            }
        }
        previousEnd = std::move(outcome.endFiles);
    }
    if (!ended) return refuse("game_not_finished", "the game does not end in its last part");
    // The claim is only compared; the verdict carries the numbers the replay produced.
    if (score != claimedScore || highest != claimedHighest)
        return refuse("score_mismatch", "the game ends with score " + std::to_string(score) +
                                            " and highest number " + std::to_string(highest) + ", not " +
                                            std::to_string(claimedScore) + " and " +
                                            std::to_string(claimedHighest));
    verdict.accepted = true;
    verdict.score = score;
    verdict.highest = highest;
    return verdict;
}

}  // namespace numora::scores
