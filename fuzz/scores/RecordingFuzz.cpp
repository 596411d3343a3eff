// A recording as a submission carries it: whatever reads, writes back to text that reads the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "drive/InputRecording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    numora::InputRecording rec;
    std::string error;
    if (!rec.parse(text, error)) return 0;
    numora::InputRecording again;
    if (!again.parse(rec.write(), error)) std::abort();
    if (again.seed != rec.seed || again.events.size() != rec.events.size() || again.checks != rec.checks ||
        again.files != rec.files || again.endFrame != rec.endFrame || again.program != rec.program)
        std::abort();
    return 0;
}
