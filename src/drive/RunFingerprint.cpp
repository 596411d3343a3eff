/*
 * Folds a run's messages and sounds into a running 64-bit FNV-1a hash, in call order, and derives
 * each check value from that hash plus the present state of the board model.
 */
#include "drive/RunFingerprint.h"

#include <cstring>

#include "model/GridModel.h"

namespace numora {

namespace {

constexpr uint64_t kPrime = 1099511628211ull;

uint64_t fnv(uint64_t h, const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= kPrime;
    }
    return h;
}

}  // namespace

void RunFingerprint::mix(const void* data, std::size_t size) { digest_ = fnv(digest_, data, size); }

// The tag byte goes in first, so a message and a sound with the same text change the digest
// differently.
void RunFingerprint::addMessage(const std::string& json) {
    const char tag = 'm';
    mix(&tag, 1);
    mix(json.data(), json.size());
}

void RunFingerprint::addSound(const std::string& file, float gain) {
    const char tag = 's';
    mix(&tag, 1);
    mix(file.data(), file.size());
    // Gains are a handful of fixed values; whole thousandths keep the digest free of float noise.
    const int32_t milli = static_cast<int32_t>(gain * 1000.0f + 0.5f);
    mix(&milli, sizeof milli);
}

// Works on a copy of the digest, so taking a check changes nothing for later ones: a replay may
// check at more frames than the recording did and still match it.
uint64_t RunFingerprint::check() const {
    GridModel& model = *GridModel::getInstance();
    uint64_t h = digest_;
    const GridModel::IdGrid grid = model.getIdGrid();
    for (const auto& row : grid) {
        for (int32_t id : row) {
            const int32_t number = model.getNumberForCellId(id);
            h = fnv(h, &id, sizeof id);
            h = fnv(h, &number, sizeof number);
        }
    }
    const int32_t values[] = {model.getCurrentScore(), model.getHigherCellNumber(), model.getLastCellId()};
    return fnv(h, values, sizeof values);
}

}  // namespace numora
