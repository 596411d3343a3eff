#pragma once

#include <string>

namespace numora {

// A recording, read whole but never past the run-file limit: from a file, or from a pipe or a
// device (`--replay <(zcat bug.rec.gz)`), of which at most one byte more than the limit is read,
// so /dev/zero ends with a line instead of filling the memory. False with the reason in `why`.
bool readRecordingFile(const std::string& path, std::string& text, std::string& why);

// As --screenshot and --bridge-log: a device or a pipe is written through, never replaced by a
// regular file; anything else is replaced whole or left as it was.
bool writeRecordingFile(const std::string& content, const std::string& path);

}  // namespace numora
