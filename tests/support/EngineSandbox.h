#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TempDir.h"

namespace testsupport {

// Puts every engine singleton in a known state when it is made and again when it goes, so no
// test sees what another left behind: the director (no scene, actions, hooks, listeners, queued
// input, view or render target; design size 320 x 480, content scale 1, 1/60 s frames), the
// texture cache and the fonts emptied, the asset search folders and the writable folder (a fresh
// temporary one while the sandbox lives) restored, the settings store reloaded, a silent sound
// engine, the SDL2_image codec, the random source seeded with `seed` and its script cleared, no observers in
// the notification centre, a clean message bridge with no receiver, and a drained autorelease pool.
//
// Make it the first member of a fixture (it is then built first and torn down last).
class EngineSandbox {
  public:
    explicit EngineSandbox(unsigned long long seed = 1);
    ~EngineSandbox();
    EngineSandbox(const EngineSandbox&) = delete;
    EngineSandbox& operator=(const EngineSandbox&) = delete;

    // The writable folder of this sandbox; ends with '/'.
    const std::string& writablePath() const { return dir_.path(); }

    // The reset itself, for tests that need a clean slate in the middle.
    static void resetEngine(unsigned long long seed = 1);

  private:
    TempDir dir_;
    std::string previousWritable_;
    std::vector<std::string> previousAssetPaths_;
};

// The plain fixture: a sandbox per test.
class SandboxTest : public ::testing::Test {
  protected:
    EngineSandbox sandbox;
};

}  // namespace testsupport
