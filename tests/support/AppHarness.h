#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <json/value.h>

#include "bridge/MessageReceiver.h"
#include "engine/audio/RecordingSoundEngine.h"
#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/scene/input/Touch.h"
#include "engine/render/Image.h"
#include "support/EngineSandbox.h"
#include "support/Printers.h"

namespace engine {
class Node;
class OffscreenPlatform;
class Scene;
class SettingsStore;
}  // namespace engine

namespace numora {
class GameLayer;
class GameNode;
class GridModel;
class GridNode;
class MenuNode;
class NumoraApplication;
class TileNode;
}  // namespace numora

namespace testsupport {

// What the native side was sent, with the launch and the frame (counted from that launch) it
// arrived on. A harness that quits and launches again starts its frames at 0 again, so a frame
// alone does not say which run a message belongs to: filter by launch too.
//
// Every view returned is a reference to what the recorder keeps (or a span over it), never a
// copy, so the begin and end of two calls belong to the same sequence; like any container they
// are invalidated by the next message recorded.
class FrameRecordingReceiver : public numora::MessageReceiver {
  public:
    struct Message {
        int launch;  // 1 for the first launch, 0 for anything before it
        long frame;
        std::string text;
        Json::Value json;
        std::string name() const { return json["calling_method_name"].asString(); }
        const Json::Value& params() const { return json["calling_method_params"]; }
    };
    void receive(const std::string& json) override;

    // Messages from here on belong to the next launch.
    void beginLaunch() { ++launch_; }
    int launch() const { return launch_; }

    const std::vector<Message>& all() const { return messages_; }
    std::size_t size() const { return messages_.size(); }
    // The messages of one launch, in order.
    std::span<const Message> ofLaunch(int launch) const;
    // "calling_method_name" of every message from `from` on.
    std::vector<std::string> names(std::size_t from = 0) const;
    // Messages of one name, in order (empty while none came; it fills as they come).
    const std::vector<Message>& named(const std::string& name) const;
    // The (category, action) of every "trackEvent", as "category/action".
    const std::vector<std::string>& events() const { return events_; }
    // Forgets the messages; the launch count stays, and references taken earlier stay valid.
    void clear();

    std::function<long()> clock;

  private:
    std::vector<Message> messages_;
    mutable std::map<std::string, std::vector<Message>> byName_;
    std::vector<std::string> events_;
    int launch_ = 0;
};

// The recording sound engine, with the launch and the frame each effect started on (as the
// messages above: references, not copies).
class FrameRecordingSoundEngine : public engine::RecordingSoundEngine {
  public:
    struct Play {
        int launch;
        long frame;
        std::string file;
        bool loop;
        float pitch, pan, gain, volume;
    };
    EffectId playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) override;

    void beginLaunch() { ++launch_; }
    int launch() const { return launch_; }

    // Plays with a gain above 0 (the silent preloads left out).
    const std::vector<Play>& audible() const { return audible_; }
    const std::vector<Play>& allPlays() const { return plays_; }
    // The audible plays of one launch, in order.
    std::span<const Play> audibleOfLaunch(int launch) const;

    std::function<long()> clock;

  private:
    std::vector<Play> plays_;
    std::vector<Play> audible_;
    int launch_ = 0;
};

// Boots the real application object the way the program does (the native start hook, then the
// platform's launch) on the offscreen backend, with a fresh temporary writable folder, a fixed
// seed, the built assets, a recording sound engine and a recording native side. A test then acts
// as a player does (touches at scene points or board cells, keys), steps frames, and reads what
// the player and the native side see: the node tree, the model, the messages, the sounds, the
// stored settings and the pixels.
//
// Frames are counted from the launch: frame 1 is the first frame stepped after it.
class AppHarness {
  public:
    // Numbers on the board, [y][x], bottom row first.
    using Board = std::array<std::array<int, 5>, 5>;

    explicit AppHarness(uint64_t seed = 1, int width = 540, int height = 960);
    ~AppHarness();
    AppHarness(const AppHarness&) = delete;
    AppHarness& operator=(const AppHarness&) = delete;

    // [SECTION] Start and stop
    // The native start hook, then the launch. False when the launch failed. Each launch is
    // numbered (1, 2...) in the message and sound recorders, and its frames count from 0.
    bool launch();
    // The number of the latest launch (0 before the first).
    int launches() const { return messages_.launch(); }
    // Ends the run as closing the program does: the scene and the application go, and the
    // settings store and the board model forget what they held; the data folder stays, so a
    // later launch() is the next start of the program.
    void quit();
    bool isLaunched() const { return app_ != nullptr; }

    // [SECTION] The game
    numora::NumoraApplication& app() const;
    numora::GameLayer& layer() const;
    numora::GameNode& hud() const;
    numora::GridNode& grid() const;
    numora::MenuNode& menu() const;
    numora::GridModel& model() const;
    engine::Scene* scene() const;
    engine::OffscreenPlatform& platform() const { return *platform_; }
    const std::string& dataDir() const { return sandbox_.writablePath(); }

    // [SECTION] Frames
    void step(int frames = 1);
    // Steps round(seconds × 60) frames.
    void wait(double seconds);
    // Frames stepped since the (latest) launch.
    long frame() const;
    // Steps until `done` holds (checked after each frame); the frames it took, or -1 after `limit`.
    int stepUntil(const std::function<bool()>& done, int limit = 1200);

    // [SECTION] A player's finger and keys (each event is delivered in a frame of its own)
    void press(engine::Vec2 point);
    void moveTo(engine::Vec2 point);
    void release(engine::Vec2 point);
    void cancel(engine::Vec2 point);
    void tap(engine::Vec2 point);
    // Centre of a board cell in the scene.
    engine::Vec2 cellPoint(int x, int y) const;
    void pressCell(int x, int y) { press(cellPoint(x, y)); }
    void moveToCell(int x, int y) { moveTo(cellPoint(x, y)); }
    void releaseCell(int x, int y) { release(cellPoint(x, y)); }
    // Press on one cell, slide through `path` and release on its last cell.
    void swipe(const std::vector<std::array<int, 2>>& cells);
    // Centre of a node's content box in the scene.
    static engine::Vec2 centreOf(const engine::Node* node);
    void tapNode(const engine::Node* node) { tap(centreOf(node)); }
    void releaseKey(engine::KeyCode key);

    // [SECTION] The board
    // Writes a saved game of these numbers and this score, as the game saves one (ids laid out
    // 5·y + x + 1), and leaves the model empty.
    void writeSavedGame(const Board& numbers, int score);
    // The model's numbers.
    Board numbers() const;
    // The tile standing for the cell's id, or null.
    numora::TileNode* tileAt(int x, int y) const;

    // [SECTION] What was seen and heard
    FrameRecordingReceiver& messages() { return messages_; }
    FrameRecordingSoundEngine& sounds() const { return *sounds_; }
    engine::SettingsStore& settings() const;

    // [SECTION] Pictures
    // The game's own screen capture into `path`; true once the PNG is written.
    bool capture(const std::string& path);
    // Blocks until every screen capture asked for is written (their callbacks run next frame).
    void waitForCaptures();
    // Draws the scene now and returns the picture / one pixel under a design point.
    engine::Image picture();
    engine::Color4B pixelAt(engine::Vec2 point);
    // The pixel of a picture of the whole screen under a design point (y up).
    engine::Color4B pixelOf(const engine::Image& picture, engine::Vec2 point) const;

  private:
    void queueTouch(engine::TouchPhase phase, engine::Vec2 point);

    EngineSandbox sandbox_;
    int width_;
    int height_;
    std::unique_ptr<engine::OffscreenPlatform> platform_;
    FrameRecordingReceiver messages_;
    FrameRecordingSoundEngine* sounds_ = nullptr;
    std::unique_ptr<numora::NumoraApplication> app_;
};

}  // namespace testsupport
