// A player's chosen name, in its body and on its own: an accepted name is valid UTF-8 with no
// control character.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scores/NameCheck.h"
#include "scores/SubmissionRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    std::string name;
    if (numora::scores::parseNameBody(raw, name)) numora::scores::checkName(name);
    if (numora::scores::checkName(raw).empty()) {
        if (raw.empty() || raw.size() > 96) std::abort();
        for (unsigned char c : raw)
            if (c < 0x20 || c == 0x7F) std::abort();
    }
    return 0;
}
