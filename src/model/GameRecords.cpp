/*
 * Two stored integers share one read helper and one raise helper, told apart by a constant record
 * of value key, hash key and salt. Raising first reads, so both directions apply the same hash
 * check.
 */
#include "model/GameRecords.h"

#include "engine/storage/SettingsStore.h"
#include "persist/ValueHash.h"

namespace numora {

namespace {

struct Record {
    const char* key;
    const char* hashKey;
    const char* salt;
};
// Salts come from the build (see src/model/CMakeLists.txt) and are never logged.
constexpr Record kBestScore = {"qv_bestScore", "qv_bestScoreHash", NUMORA_SALT_BEST_SCORE};
constexpr Record kHighestNumber = {"qv_highestNumber", "qv_highestNumberHash", NUMORA_SALT_HIGHEST_NUMBER};

int32_t read(const Record& record) {
    auto& store = engine::SettingsStore::shared();
    const int32_t value = store.getIntegerForKey(record.key, 0);
    const std::string hash = store.getStringForKey(record.hashKey, "");
    // With nothing stored yet the value defaults to 0, so the result is 0 whether or not the
    // hashes agree.
    return hash == ValueHash::ofInt(value, record.salt) ? value : 0;
}

void raise(const Record& record, int32_t value) {
    // When the stored hash fails, the comparison is against 0, so any positive value replaces the
    // stored one.
    if (value <= read(record)) return;
    auto& store = engine::SettingsStore::shared();
    store.setIntegerForKey(record.key, value);
    store.setStringForKey(record.hashKey, ValueHash::ofInt(value, record.salt));
    store.flush();
}

}  // namespace

int32_t GameRecords::bestScore() { return read(kBestScore); }
void GameRecords::raiseBestScore(int32_t score) { raise(kBestScore, score); }
int32_t GameRecords::highestNumber() { return read(kHighestNumber); }
void GameRecords::raiseHighestNumber(int32_t number) { raise(kHighestNumber, number); }

}  // namespace numora
