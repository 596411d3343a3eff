// A measured run in a real window: the game (its application object, as the program runs it)
// or, with --plain, a plain SDL program that loads the same image files with SDL2_image and draws
// a gradient and a board of the same pictures each frame. Prints the time from main() to the first presented
// frame, the frame intervals over the run (median and worst, paced at 60 a second) and the peak
// resident memory, and the process's CPU once the first screen has settled (from frame --settle
// on: a still menu costs what a still screen costs, the target being a few percent of one core).
// Run it under a display (Xvfb); SDL_RENDER_DRIVER=software for the software renderer.
// --board starts from a saved game, so the still screen measured is a board (the menu otherwise).
//   bench_window [--plain] [--frames N] [--settle N] [--board]
#include <SDL.h>
#include <SDL_image.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/platform/sdl/SdlRenderTarget.h"
#include "engine/scene/Director.h"
#include "engine/storage/FileUtils.h"
#include "model/GridModel.h"
#include "screens/NumoraApplication.h"

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point gStart = Clock::now();

double msSinceStart(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(t - gStart).count();
}

double cpuSeconds() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The process's CPU from the settling frame to the last, as a share of one core.
struct CpuSpan {
    long settle = 120;
    double cpuAtSettle = 0.0;
    Clock::time_point wallAtSettle;
    void frameDone(long frame) {
        if (frame == settle) {
            cpuAtSettle = cpuSeconds();
            wallAtSettle = Clock::now();
        }
    }
    void print(const char* what, long frames) const {
        if (frames <= settle) return;
        const double wall = std::chrono::duration<double>(Clock::now() - wallAtSettle).count();
        const double cpu = cpuSeconds() - cpuAtSettle;
        std::printf("%s: after frame %ld, %.1f s: cpu %.3f s = %.1f %% of one core, %.2f ms a frame\n", what,
                    settle, wall, cpu, wall > 0 ? 100.0 * cpu / wall : 0.0,
                    1000.0 * cpu / static_cast<double>(frames - settle));
    }
};
CpuSpan gCpu;
bool gBoard = false;

// A game in progress, past the tutorial: the game opens on its board.
void writeSavedGame() {
    constexpr int kBoard[5][5] = {
        {10, 10, 3, 8, 7}, {4, 9, 2, 7, 2}, {9, 8, 3, 9, 4}, {2, 6, 2, 4, 5}, {3, 7, 5, 2, 2},
    };
    numora::GridModel& model = *numora::GridModel::getInstance();
    model.createTutorial();
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) model.setNumberForCellId(5 * y + x + 1, kBoard[y][x]);
    model.setHigherCellNumber(10);
    model.save();
    model.resetModel();
}

void report(const char* what, const std::vector<Clock::time_point>& frames) {
    if (frames.empty()) {
        std::printf("%s: no frame\n", what);
        return;
    }
    std::vector<double> intervals;
    for (std::size_t i = 1; i < frames.size(); ++i)
        intervals.push_back(std::chrono::duration<double, std::milli>(frames[i] - frames[i - 1]).count());
    std::vector<double> sorted = intervals;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
    const double worst = sorted.empty() ? 0.0 : sorted.back();
    const std::size_t worstAt =
        intervals.empty() ? 0
                          : static_cast<std::size_t>(std::max_element(intervals.begin(), intervals.end()) -
                                                     intervals.begin()) +
                                1;
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "%s: first frame presented %.1f ms after start; %zu frames, interval median %.2f ms, worst %.2f ms "
        "(%.2f x median, before frame %zu); peak resident %.1f MB\n",
        what, msSinceStart(frames.front()), frames.size(), median, worst, median > 0 ? worst / median : 0.0,
        worstAt, static_cast<double>(usage.ru_maxrss) / 1024.0);
}

int runGame(long frames) {
    engine::FileUtils::shared().setAssetSearchPaths({NUMORA_BENCH_ASSETS_DIR});
    // A fresh data folder: a first start, and nothing written where the player's game is.
    char folder[] = "/tmp/numora-bench-window-XXXXXX";
    if (!::mkdtemp(folder)) return 1;
    engine::FileUtils::shared().setWritablePath(std::string(folder) + "/");
    if (gBoard) writeSavedGame();
    numora::NumoraApplication app;
    engine::SdlPlatform platform;
    engine::SdlPlatform::Options options;
    options.windowWidth = 540;
    options.windowHeight = 960;
    options.sound = false;
    options.frameLimit = frames;
    std::vector<Clock::time_point> times;
    times.reserve(static_cast<std::size_t>(frames));
    std::uint64_t presentedAtSettle = 0, presented = 0;
    options.afterFrame = [&](long frame) {
        times.push_back(Clock::now());
        gCpu.frameDone(frame);
        auto* target = dynamic_cast<engine::SdlRenderTarget*>(engine::Director::shared().getRenderTarget());
        if (target && frame == gCpu.settle) presentedAtSettle = target->presentedFrames();
        if (target) presented = target->presentedFrames();
        if (frame == frames) gCpu.print("engine", frames);
    };
    const int result = platform.run(app, options);
    report("engine", times);
    std::printf("engine: %llu frames presented, %llu after frame %ld\n",
                static_cast<unsigned long long>(presented),
                static_cast<unsigned long long>(presented - presentedAtSettle), gCpu.settle);
    std::filesystem::remove_all(folder);
    return result;
}

// The plain program: a gradient, then the same pictures, loaded whole, drawn as textures scaled
// by the GPU (or SDL's software renderer), paced the same way.
int runPlain(long frames) {
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window =
        SDL_CreateWindow("plain", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960, SDL_WINDOW_SHOWN);
    // SDL_RENDER_DRIVER=software: SDL's software renderer straight on the window surface, as the
    // game makes it.
    const char* driver = SDL_getenv("SDL_RENDER_DRIVER");
    const bool software = driver && SDL_strcasecmp(driver, "software") == 0;
    if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, software ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED)
               : nullptr;
    if (!renderer) return 1;
    // The copies the build makes for a window of this size (half the full pictures), as the game
    // loads them; the full ones where there are none.
    auto load = [&](const char* file) {
        std::string path = std::string(NUMORA_BENCH_ASSETS_DIR) + "half/" + file;
        if (!std::filesystem::exists(path)) path = std::string(NUMORA_BENCH_ASSETS_DIR) + file;
        SDL_Texture* t = IMG_LoadTexture(renderer, path.c_str());
        if (t) SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        return t;
    };
    SDL_Texture* tile = load("tile_rounded.png");
    SDL_Texture* title = load("numora.png");
    SDL_Texture* button = load("button_new_game.png");
    SDL_Texture* font = load("Helvetica_Neue_Bold.png");
    std::vector<Clock::time_point> times;
    auto next = Clock::now();
    for (long frame = 0; frame < frames; ++frame) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        SDL_SetRenderDrawColor(renderer, 230, 230, 230, 255);
        SDL_RenderClear(renderer);
        // The background: a gradient over the whole window, light at the top, as the game's.
        const SDL_Color top{247, 247, 247, 255}, bottom{215, 215, 215, 255};
        const SDL_Vertex background[4] = {{{0, 0}, top, {0, 0}},
                                          {{540, 0}, top, {0, 0}},
                                          {{540, 960}, bottom, {0, 0}},
                                          {{0, 960}, bottom, {0, 0}}};
        const int corners[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(renderer, nullptr, background, 4, corners, 6);
        SDL_Rect titleRect{185, 40, 169, 81};
        SDL_RenderCopy(renderer, title, nullptr, &titleRect);
        for (int i = 0; i < 25; ++i) {
            SDL_Rect r{45 + (i % 5) * 92, 235 + (i / 5) * 92, 84, 84};
            SDL_SetTextureColorMod(tile, static_cast<Uint8>(150 + i * 4), 220, 200);
            SDL_RenderCopy(renderer, tile, nullptr, &r);
            SDL_Rect glyph{100 + (i % 10) * 20, 0, 20, 30};
            SDL_Rect at{r.x + 30, r.y + 22, 24, 36};
            SDL_RenderCopy(renderer, font, &glyph, &at);
        }
        SDL_Rect buttonRect{84, 795, 372, 95};
        SDL_RenderCopy(renderer, button, nullptr, &buttonRect);
        SDL_RenderPresent(renderer);
        times.push_back(Clock::now());
        gCpu.frameDone(frame + 1);
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
    }
    gCpu.print("plain", frames);
    report("plain", times);
    for (SDL_Texture* t : {tile, title, button, font})
        if (t) SDL_DestroyTexture(t);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool plain = false;
    long frames = 180;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--plain") == 0) plain = true;
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) frames = std::atol(argv[++i]);
        if (std::strcmp(argv[i], "--board") == 0) gBoard = true;
        if (std::strcmp(argv[i], "--settle") == 0 && i + 1 < argc) gCpu.settle = std::atol(argv[++i]);
    }
    return plain ? runPlain(frames) : runGame(frames);
}
