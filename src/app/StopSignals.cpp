#include "app/StopSignals.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>

namespace numora {

namespace {

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t gRequested = 0;
volatile std::sig_atomic_t gPolled = 0;
volatile std::sig_atomic_t gHasScratch = 0;
// Filled before gHasScratch is set, emptied after it is cleared: the handler reads it only then.
char gScratch[4096];

// The kernel's directory entry, read with getdents64: readdir() may allocate.
struct DirEntry64 {
    unsigned long long ino;
    long long off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

bool isDotOrDotDot(const char* name) { return name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2])); }

// Everything inside the open folder, `depth` levels at most (the scratch folder holds one level
// of subfolders). Removing entries while reading can make the kernel skip some, so it reads the
// folder again until a pass finds nothing left.
void removeInside(int dirFd, int depth) {
    alignas(8) char buffer[4096];
    for (int pass = 0; pass < 64; ++pass) {
        bool found = false;
        ::lseek(dirFd, 0, SEEK_SET);
        for (;;) {
            const long n = ::syscall(SYS_getdents64, dirFd, buffer, sizeof buffer);
            if (n <= 0) break;
            for (long at = 0; at < n;) {
                const auto* entry = reinterpret_cast<const DirEntry64*>(buffer + at);
                at += entry->reclen;
                const char* name = entry->name;
                if (isDotOrDotDot(name)) continue;
                found = true;
                if (::unlinkat(dirFd, name, 0) == 0 || errno != EISDIR || depth <= 0) continue;
                const int sub = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub >= 0) {
                    removeInside(sub, depth - 1);
                    ::close(sub);
                }
                ::unlinkat(dirFd, name, AT_REMOVEDIR);
            }
        }
        if (!found) return;
    }
}

void endNow(int signal) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    // The signal is blocked while its handler runs; it arrives, with its default effect, as the
    // handler returns.
    ::raise(signal);
}

void onSignal(int signal) {
    const int savedErrno = errno;
    const bool again = gRequested != 0;
    gRequested = signal;
    if (!gPolled || again) {
        if (gHasScratch) StopSignals::removeTreeSignalSafe(gScratch);
        endNow(signal);
    }
    errno = savedErrno;
}

}  // namespace

void StopSignals::install() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals) sigaddset(&action.sa_mask, s);  // one handler at a time
    action.sa_flags = SA_RESTART;
    for (int s : kSignals) ::sigaction(s, &action, nullptr);
}

void StopSignals::setPolled(bool polled) { gPolled = polled ? 1 : 0; }

bool StopSignals::requested() { return gRequested != 0; }

int StopSignals::signalNumber() { return gRequested; }

void StopSignals::setScratchFolder(const std::string& path) {
    gHasScratch = 0;
    if (path.empty() || path.size() >= sizeof gScratch) {
        gScratch[0] = '\0';
        return;
    }
    std::memcpy(gScratch, path.c_str(), path.size() + 1);
    gHasScratch = 1;
}

void StopSignals::endBySignal() {
    const int signal = gRequested;
    if (signal == 0) return;
    endNow(signal);
}

bool StopSignals::removeTreeSignalSafe(const char* path) {
    const int dirFd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0) return errno == ENOENT;
    // Another thread may still be writing a file into it: empty it again until it goes.
    bool gone = false;
    for (int attempt = 0; attempt < 8 && !gone; ++attempt) {
        removeInside(dirFd, 4);
        gone = ::rmdir(path) == 0 || errno == ENOENT;
    }
    ::close(dirFd);
    return gone;
}

}  // namespace numora
