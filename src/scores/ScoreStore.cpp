#include "scores/ScoreStore.h"

#include "scores/SqliteStore.h"

namespace numora::scores {

std::unique_ptr<ScoreStore> ScoreStore::open(const std::string& where, int connections, std::string& error) {
    if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0) {
        error = "PostgreSQL is not built into this numora-scores";
        return nullptr;
    }
    return SqliteStore::open(where, connections, error);
}

}  // namespace numora::scores
