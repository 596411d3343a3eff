#pragma once

#include <memory>

namespace engine {
class Platform;
}

namespace numora {

class NumoraApplication;

// Ends one start of the game as the process's exit does: the scene, the application, the platform
// it ran on, then what a process leaves behind only by ending: the bridge's registrations, the
// settings store's memory (the next start reads the file again) and the model's (an empty
// board). The program's runs, the offscreen sessions and the tests' harness end this one way, so
// the next start on the same data folder is a fresh process's. Either pointer may be null.
void endAsProcessExit(std::unique_ptr<NumoraApplication> app, std::unique_ptr<engine::Platform> platform);

}  // namespace numora
