// The numora program: reads the command line and hands the run over (ProgramRun): the game in a
// window or offscreen, recorded, replayed, scripted, autoplayed or soaked.
#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/ProgramRun.h"
#include "app/StopSignals.h"

#ifndef NUMORA_BUILD_ASSETS_DIR
#define NUMORA_BUILD_ASSETS_DIR ""
#endif

namespace {

constexpr const char* kVersion = NUMORA_VERSION;

// A headless run stopped by a signal ends by that signal once everything below has unwound
// (files written, the scratch folder gone); the run says when it ends otherwise.
struct EndBySignalAfterwards {
    const numora::ProgramRun* run = nullptr;
    ~EndBySignalAfterwards() {
        if (!run || run->endsBySignal()) numora::StopSignals::endBySignal();
    }
};

}  // namespace

int main(int argc, char** argv) {
    EndBySignalAfterwards endBySignal;
    numora::StopSignals::install();
    std::vector<std::string> args(argv + 1, argv + argc);
    numora::ParseResult parsed = numora::parseCommandLine(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "numora: %s\n%s", parsed.error.c_str(), numora::usageText("numora").c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(numora::usageText("numora").c_str(), stdout);
        return 0;
    }
    if (parsed.options.version) {
        std::printf("numora %s\n", kVersion);
        return 0;
    }
    numora::ProgramRun run(parsed.options, NUMORA_BUILD_ASSETS_DIR, kVersion);
    endBySignal.run = &run;
    return run.run();
}
