/*
 * Stands in for a sound engine by appending one record per call and playing nothing. The only
 * state besides that list is the current volume and the next id.
 */
#include "engine/audio/RecordingSoundEngine.h"

namespace engine {

SoundEngine::EffectId RecordingSoundEngine::playEffect(const std::string& file, bool loop, float pitch,
                                                       float pan, float gain) {
    Record record;
    record.kind = Kind::Play;
    record.file = file;
    record.loop = loop;
    record.pitch = clampPitch(pitch);
    record.pan = clampPan(pan);
    record.gain = clampGain(gain);
    // The volume is copied at the start of the play, so a later change does not alter earlier
    // records.
    record.volume = volume_;
    record.id = nextId_++;
    // Should the counter wrap round, 0 is skipped, as it is the id in records that carry none.
    if (nextId_ == 0) nextId_ = 1;
    records_.push_back(record);
    return record.id;
}

void RecordingSoundEngine::stopEffect(EffectId id) {
    Record record;
    record.kind = Kind::Stop;
    record.id = id;
    records_.push_back(record);
}

void RecordingSoundEngine::stopAllEffects() {
    Record record;
    record.kind = Kind::StopAll;
    records_.push_back(record);
}

void RecordingSoundEngine::setEffectsVolume(float volume) {
    Record record;
    record.kind = Kind::SetVolume;
    // The record keeps the value as asked, while volume_ takes the clamped one that later plays
    // and getEffectsVolume() see.
    record.volume = volume;
    records_.push_back(record);
    volume_ = clampVolume(volume);
}

void RecordingSoundEngine::preloadEffect(const std::string& file) {
    Record record;
    record.kind = Kind::Preload;
    record.file = file;
    records_.push_back(record);
}

std::vector<RecordingSoundEngine::Record> RecordingSoundEngine::plays() const {
    std::vector<Record> result;
    for (const Record& record : records_) {
        if (record.kind == Kind::Play) result.push_back(record);
    }
    return result;
}

}  // namespace engine
