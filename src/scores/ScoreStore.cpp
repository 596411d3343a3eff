#include "scores/ScoreStore.h"

#include <algorithm>

#include "scores/PostgresStore.h"
#include "scores/SqliteStore.h"

namespace numora::scores {

std::unique_ptr<ScoreStore> ScoreStore::open(const std::string& where, int connections, std::string& error) {
    if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0) {
        // One connection a serving thread would be more than a server lets in by default.
        return PostgresStore::open(where, std::min(connections, 16), error);
    }
    return SqliteStore::open(where, connections, error);
}

void ScoreStore::rankOwnEntries(std::vector<OwnEntry>& entries) {
    for (OwnEntry& e : entries) {
        e.scoreRank = rankOf(0, e.game).value_or(0);
        e.highestRank = rankOf(1, e.game).value_or(0);
    }
}

}  // namespace numora::scores
