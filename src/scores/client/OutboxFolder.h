#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "scores/client/ScoresTransport.h"

namespace numora::scores {

// The outbox's files, shared by the desktop's sending thread and the page's frame-driven sender:
// "<folder><game>.json", one finished game each.
namespace outbox {

// The waiting games, oldest number first: (file, game).
std::vector<std::pair<std::string, int64_t>> waitingGames(const std::string& folder);

// What the server's answer to a game's submission means for its file: accepted (or accepted
// already) removes it; refused for good moves it to "scores/refused/" with the answer; anything
// else (no answer, 429, 5xx) leaves it for the next try. True when the game is done with.
bool settle(const std::string& folder, const std::string& file, int64_t game, const ScoresAnswer& answer);

// The submission's path for a game.
std::string submissionPath(int64_t game);

}  // namespace outbox
}  // namespace numora::scores
