#pragma once

#include "engine/storage/FileUtils.h"

namespace storagetest {

// Makes every atomic write fail as on a full disk (or with another errno) while the object lives.
// Works as root too, where a read-only folder does not stop a write.
class WriteFault {
  public:
    explicit WriteFault(int error) { engine::FileUtils::shared().setWriteFaultForTesting(error); }
    ~WriteFault() { engine::FileUtils::shared().setWriteFaultForTesting(0); }
    WriteFault(const WriteFault&) = delete;
    WriteFault& operator=(const WriteFault&) = delete;
};

}  // namespace storagetest
