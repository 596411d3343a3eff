#pragma once

#include <string>

namespace numora {

// SIGINT, SIGTERM and SIGHUP as a request to stop the program. The handler does only what is safe
// in a signal handler. While the running loop polls (a replay, a headless run, the window), it
// sets a flag, and the loop ends the run as it ends any other: files written, the scratch folder
// removed, one line said. Otherwise (a soak, or a second signal while the loop has not yet
// stopped) it removes the scratch folder itself and the program ends by the signal at once.
class StopSignals {
  public:
    // For the rest of the program. Called once, early.
    static void install();
    // True while the running loop checks requested() every frame.
    static void setPolled(bool polled);
    static bool requested();
    // The signal that asked to stop; 0: none.
    static int signalNumber();
    // The folder the handler removes when it ends the program itself; empty: none.
    static void setScratchFolder(const std::string& path);
    // Ends the program by the signal that stopped it, as if it had not been caught, so whoever
    // sent it sees it in the exit status. Call after the run has unwound; returns if none came.
    static void endBySignal();

    // Removes a folder and everything in it with system calls alone (no memory allocated), as the
    // handler does. True when the folder is gone.
    static bool removeTreeSignalSafe(const char* path);
};

}  // namespace numora
