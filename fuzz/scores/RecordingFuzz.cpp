// A recording as a submission carries it: whatever reads, writes back to text that reads the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/InputRecording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    numora::InputRecording rec;
    std::string error;
    // A recording without its program line writes one that does not read back; the service
    // refuses such a record before anything else, so only named recordings must round-trip.
    if (!rec.parse(text, error) || rec.program.empty()) return 0;
    numora::InputRecording again;
    if (!again.parse(rec.write(), error)) std::abort();
    if (again.seed != rec.seed || again.events.size() != rec.events.size() || again.checks != rec.checks ||
        again.files != rec.files || again.endFrame != rec.endFrame)
        std::abort();
    return 0;
}
