// Starts a program and watches the X server, from outside it, for the first picture its window
// shows: polls the screen's top-level windows for a viewable one of the given size and reads its
// pixels back (XGetImage) until they hold more than one colour (a window cleared to one colour, or
// not yet drawn, is blank). Prints the milliseconds from just before the program was started to
// the poll that saw the picture, then ends the program (its whole process group).
//   bench_first_picture [--size WIDTHxHEIGHT] [--timeout-ms N] -- PROGRAM [ARG ...]
// Exit status 0 with "first picture: N ms", 1 when the program ended or the time ran out first.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

int gWidth = 540, gHeight = 960;

// Whether the image has two pixels of different colour (alpha and padding bits ignored).
bool holdsAPicture(XImage* image) {
    const unsigned long mask = image->red_mask | image->green_mask | image->blue_mask;
    const unsigned long first = XGetPixel(image, 0, 0) & mask;
    if (image->bits_per_pixel == 32) {
        // The common case, read straight from the rows.
        for (int y = 0; y < image->height; ++y) {
            const auto* row =
                reinterpret_cast<const uint32_t*>(image->data + static_cast<long>(y) * image->bytes_per_line);
            for (int x = 0; x < image->width; ++x)
                if ((row[x] & mask) != first) return true;
        }
        return false;
    }
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            if ((XGetPixel(image, x, y) & mask) != first) return true;
    return false;
}

int ignoreXErrors(Display*, XErrorEvent*) { return 0; }  // a window may go between two requests

// The viewable window of the wanted size among the root's children (and theirs, under a window
// manager's frames), or 0.
Window findWindow(Display* display, Window parent, int depth) {
    Window root = 0, up = 0, found = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
    for (unsigned int i = count; i-- > 0 && !found;) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
        if (attributes.map_state != IsViewable) continue;
        if (attributes.width == gWidth && attributes.height == gHeight)
            found = children[i];
        else if (depth < 2)
            found = findWindow(display, children[i], depth + 1);
    }
    if (children) XFree(children);
    return found;
}

void endGroup(pid_t child) {
    ::kill(-child, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(child, nullptr, WNOHANG) == child) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(-child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
    long timeoutMs = 20000;
    int first = 1;
    for (; first < argc; ++first) {
        if (std::strcmp(argv[first], "--") == 0) {
            ++first;
            break;
        }
        if (std::strcmp(argv[first], "--size") == 0 && first + 1 < argc) {
            if (std::sscanf(argv[++first], "%dx%d", &gWidth, &gHeight) != 2) return 2;
        } else if (std::strcmp(argv[first], "--timeout-ms") == 0 && first + 1 < argc) {
            timeoutMs = std::atol(argv[++first]);
        } else {
            std::fprintf(stderr,
                         "usage: bench_first_picture [--size WxH] [--timeout-ms N] -- PROGRAM [ARG ...]\n");
            return 2;
        }
    }
    if (first >= argc) return 2;
    // Connected before the start: the program's clock and ours begin together.
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_first_picture: no X display\n");
        return 2;
    }
    XSetErrorHandler(ignoreXErrors);
    const Window root = DefaultRootWindow(display);

    const Clock::time_point start = Clock::now();
    const pid_t child = ::fork();
    if (child < 0) return 2;
    if (child == 0) {
        ::setpgid(0, 0);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        ::execvp(argv[first], argv + first);
        ::_exit(127);
    }
    ::setpgid(child, child);

    const Clock::time_point deadline = start + std::chrono::milliseconds(timeoutMs);
    Window window = 0;
    while (Clock::now() < deadline) {
        if (::waitpid(child, nullptr, WNOHANG) == child) {
            std::fprintf(stderr, "bench_first_picture: %s ended before its window showed a picture\n",
                         argv[first]);
            return 1;
        }
        if (!window) window = findWindow(display, root, 0);
        if (window) {
            XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(gWidth),
                                      static_cast<unsigned>(gHeight), AllPlanes, ZPixmap);
            const Clock::time_point seen = Clock::now();
            if (!image) {
                window = 0;  // gone or resized: look again
                continue;
            }
            const bool picture = holdsAPicture(image);
            XDestroyImage(image);
            if (picture) {
                std::printf("first picture: %.1f ms\n",
                            std::chrono::duration<double, std::milli>(seen - start).count());
                std::fflush(stdout);
                endGroup(child);
                XCloseDisplay(display);
                return 0;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::fprintf(stderr, "bench_first_picture: no picture within %ld ms\n", timeoutMs);
    endGroup(child);
    XCloseDisplay(display);
    return 1;
}
