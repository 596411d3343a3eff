/*
 * Drives the game from a test: starts and stops the application, feeds it touches and keys,
 * advances it frame by frame and reads back its board, messages, sounds and pixels. Each input is
 * put in the shared dispatcher's queue and a frame is stepped at once to deliver it. The recorders
 * stamp their entries with the launch number and the director's frame count. The game's nodes are
 * looked up in the running scene at each call, so they need a successful launch() first.
 */
#include "support/AppHarness.h"

#include <algorithm>
#include <stdexcept>

#include "board/GridNode.h"
#include "board/TileNode.h"
#include "bridge/MessageBridge.h"
#include "drive/ProcessEnd.h"
#include "engine/audio/SoundEngine.h"
#include "engine/scene/input/EventDispatcher.h"
#include "engine/platform/offscreen/OffscreenPlatform.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/SettingsStore.h"
#include "model/Board.h"
#include "model/GridModel.h"
#include "model/SavedGame.h"
#include "screens/GameLayer.h"
#include "screens/GameNode.h"
#include "screens/MenuNode.h"
#include "screens/NumoraApplication.h"
#include "screens/RunningGameLayer.h"

#include <json/reader.h>

namespace testsupport {

using engine::Director;
using engine::Vec2;

// [SECTION] Recorders

namespace {

// The entries of one launch: they were recorded in order, so they lie side by side.
template <typename Entry>
std::span<const Entry> entriesOfLaunch(const std::vector<Entry>& entries, int launch) {
    // For launches 0, 1, 1, 2 and a request for 1, first stands at index 1 and last at index 3,
    // giving subspan(1, 2). For a launch with no entries both searches stop at the end, which
    // gives an empty span.
    auto first =
        std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.launch == launch; });
    auto last = std::find_if(first, entries.end(), [&](const Entry& e) { return e.launch != launch; });
    return std::span<const Entry>(entries).subspan(static_cast<std::size_t>(first - entries.begin()),
                                                   static_cast<std::size_t>(last - first));
}

}  // namespace

void FrameRecordingReceiver::receive(const std::string& text) {
    Json::Value json;
    Json::Reader().parse(text, json, false);
    messages_.push_back({launch_, clock ? clock() : 0, text, json});
    // byName_ gets its own copy, so named() can hand out one unbroken sequence. The reference
    // stays good because nothing is added to messages_ after this line.
    const Message& m = messages_.back();
    byName_[m.name()].push_back(m);
    if (m.name() == "trackEvent")
        events_.push_back(m.params()["category"].asString() + "/" + m.params()["action"].asString());
}

std::span<const FrameRecordingReceiver::Message> FrameRecordingReceiver::ofLaunch(int launch) const {
    return entriesOfLaunch(messages_, launch);
}

std::vector<std::string> FrameRecordingReceiver::names(std::size_t from) const {
    std::vector<std::string> result;
    for (std::size_t i = from; i < messages_.size(); ++i) result.push_back(messages_[i].name());
    return result;
}

const std::vector<FrameRecordingReceiver::Message>& FrameRecordingReceiver::named(
    const std::string& name) const {
    // operator[] creates an empty list for a name not seen yet, which is why byName_ is mutable. A
    // std::map does not move its values when other names are added, so the reference can be taken
    // before the first message.
    return byName_[name];
}

void FrameRecordingReceiver::clear() {
    messages_.clear();
    // Emptied, not erased: a reference from named() stays valid.
    for (auto& [name, messages] : byName_) messages.clear();
    events_.clear();
}

FrameRecordingSoundEngine::EffectId FrameRecordingSoundEngine::playEffect(const std::string& file, bool loop,
                                                                          float pitch, float pan,
                                                                          float gain) {
    plays_.push_back({launch_, clock ? clock() : 0, file, loop, pitch, pan, gain, getEffectsVolume()});
    if (gain > 0.0f) audible_.push_back(plays_.back());
    return RecordingSoundEngine::playEffect(file, loop, pitch, pan, gain);
}

std::span<const FrameRecordingSoundEngine::Play> FrameRecordingSoundEngine::audibleOfLaunch(
    int launch) const {
    return entriesOfLaunch(audible_, launch);
}

// [SECTION] Start and stop

AppHarness::AppHarness(uint64_t seed, int width, int height)
    : sandbox_(seed), width_(width), height_(height) {
    // sandbox_ is the first member, so its reset of the engine has already run here. That reset
    // installs a null sound engine, so the recording one has to be installed after it.
    engine::FileUtils::shared().setAssetSearchPaths({NUMORA_TEST_ASSETS_DIR});
    auto engineOwned = std::make_unique<FrameRecordingSoundEngine>();
    sounds_ = engineOwned.get();
    engine::SoundEngine::install(std::move(engineOwned));
    sounds_->clock = [] { return static_cast<long>(Director::shared().getFrameCount()); };
    messages_.clock = sounds_->clock;
    numora::MessageBridge::shared().setReceiver(&messages_);
    numora::GridModel::getInstance()->resetModel();
}

AppHarness::~AppHarness() {
    quit();
    // The receiver is taken away before messages_ is destroyed, so the bridge keeps no pointer to
    // a dead object. sandbox_, declared first, goes last and resets the engine once more.
    numora::MessageBridge::shared().setReceiver(nullptr);
    numora::GridModel::getInstance()->resetModel();
}

bool AppHarness::launch() {
    if (app_) return true;
    platform_ = std::make_unique<engine::OffscreenPlatform>(width_, height_, "My Game");
    numora::MessageBridge::shared().setReceiver(&messages_);
    // Both recorders move to the new number before the application starts, so what it sends or
    // plays while starting counts for this launch. A launch that fails has used up its number too.
    messages_.beginLaunch();
    sounds_->beginLaunch();
    app_ = numora::NumoraApplication::nativeStart();
    if (!platform_->launch(*app_)) {
        quit();
        return false;
    }
    return true;
}

void AppHarness::quit() {
    if (!app_ && !platform_) return;
    // A new process reads the settings file again and starts with an empty board.
    numora::endAsProcessExit(std::move(app_), std::move(platform_));
}

// [SECTION] The game

numora::NumoraApplication& AppHarness::app() const { return *app_; }

numora::GameLayer& AppHarness::layer() const {
    if (numora::GameLayer* layer = numora::runningGameLayer()) return *layer;
    throw std::logic_error("no game layer in the running scene");
}

numora::GameNode& AppHarness::hud() const { return *layer().getGameNode(); }

numora::GridNode& AppHarness::grid() const { return *layer().getGridNode(); }

numora::MenuNode& AppHarness::menu() const { return *layer().getMenuNode(); }

numora::GridModel& AppHarness::model() const { return *numora::GridModel::getInstance(); }

engine::Scene* AppHarness::scene() const { return Director::shared().getRunningScene(); }

engine::SettingsStore& AppHarness::settings() const { return engine::SettingsStore::shared(); }

// [SECTION] Frames

void AppHarness::step(int frames) { Director::shared().stepFrames(frames); }

void AppHarness::wait(double seconds) { step(static_cast<int>(seconds * 60.0 + 0.5)); }

long AppHarness::frame() const { return static_cast<long>(Director::shared().getFrameCount()); }

int AppHarness::stepUntil(const std::function<bool()>& done, int limit) {
    for (int i = 1; i <= limit; ++i) {
        // The frame comes before the check, so a condition that already holds still costs one
        // frame and returns 1. With a limit of 0 nothing is stepped or checked and the result is
        // -1.
        step();
        if (done()) return i;
    }
    return -1;
}

// [SECTION] Touches and keys

void AppHarness::queueTouch(engine::TouchPhase phase, Vec2 point) {
    engine::EventDispatcher::shared().queueTouch(phase, 1, point);
    step();
}

void AppHarness::press(Vec2 point) { queueTouch(engine::TouchPhase::BEGAN, point); }

void AppHarness::moveTo(Vec2 point) { queueTouch(engine::TouchPhase::MOVED, point); }

void AppHarness::release(Vec2 point) { queueTouch(engine::TouchPhase::ENDED, point); }

void AppHarness::cancel(Vec2 point) { queueTouch(engine::TouchPhase::CANCELLED, point); }

void AppHarness::tap(Vec2 point) {
    press(point);
    release(point);
}

Vec2 AppHarness::cellPoint(int x, int y) const {
    numora::GridNode& g = grid();
    return g.convertToWorldSpace(
        g.getTileCoordinatesForTilePosition(Vec2(static_cast<float>(x), static_cast<float>(y))));
}

void AppHarness::swipe(const std::vector<std::array<int, 2>>& cells) {
    if (cells.empty()) return;
    // One press, one move for each further cell and one release: three cells take four frames, and
    // a single cell is a tap. Each point is worked out just before its event, from the grid as it
    // then stands.
    pressCell(cells.front()[0], cells.front()[1]);
    for (std::size_t i = 1; i < cells.size(); ++i) moveToCell(cells[i][0], cells[i][1]);
    releaseCell(cells.back()[0], cells.back()[1]);
}

Vec2 AppHarness::centreOf(const engine::Node* node) {
    const engine::Size size = node->getContentSize();
    return node->convertToWorldSpace(Vec2(size.width * 0.5f, size.height * 0.5f));
}

void AppHarness::releaseKey(engine::KeyCode key) {
    engine::EventDispatcher::shared().queueKeyReleased(key);
    step();
}

// [SECTION] The board

void AppHarness::writeSavedGame(const Board& board, int score) {
    numora::SavedGame().write(numora::SavedGame::textOf(numora::Board::withNumbers(board), score));
    model().resetModel();
}

AppHarness::Board AppHarness::numbers() const {
    Board board{};
    numora::GridModel& m = model();
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            board[static_cast<size_t>(y)][static_cast<size_t>(x)] = m.getNumberForCellId(
                m.getCellIdForPosition(Vec2(static_cast<float>(x), static_cast<float>(y))));
    return board;
}

numora::TileNode* AppHarness::tileAt(int x, int y) const {
    // An id of 0 stands for no tile, and the grid is then not asked.
    const int32_t id = model().getCellIdForPosition(Vec2(static_cast<float>(x), static_cast<float>(y)));
    return id ? grid().getTileWithId(id) : nullptr;
}

// [SECTION] Pictures

bool AppHarness::capture(const std::string& path) {
    bool done = false, ok = false;
    Director::shared().captureScreen(path, [&](bool succeeded, const std::string&) {
        done = true;
        ok = succeeded;
    });
    // The step lets the requested capture be taken, and the wait blocks until it is written. The
    // callback runs in a later frame, so up to 10 more are stepped; if it has not come by then the
    // result is false.
    step();
    platform_->waitForCaptures();
    for (int i = 0; i < 10 && !done; ++i) step();
    return done && ok;
}

void AppHarness::waitForCaptures() { platform_->waitForCaptures(); }

engine::Image AppHarness::picture() {
    platform_->renderNow();
    return platform_->readImage();
}

engine::Color4B AppHarness::pixelAt(Vec2 point) {
    platform_->renderNow();
    return platform_->readPixelAtPoint(point);
}

engine::Color4B AppHarness::pixelOf(const engine::Image& image, Vec2 point) const {
    // Picture pixels per design point, taken from the width and used for both axes. With a 540 x
    // 960 picture and a visible width of 320 the scale is 1.6875, so the point (160, 100) lands on
    // x = 270, y = 791.
    const float scale = static_cast<float>(image.width) / Director::shared().getVisibleSize().width;
    const int x = std::clamp(static_cast<int>(point.x * scale), 0, image.width - 1);
    // y is flipped because picture rows count from the top. A point with y = 0 gives the height
    // itself, one past the last row, and the clamp brings it back.
    const int y =
        std::clamp(static_cast<int>(static_cast<float>(image.height) - point.y * scale), 0, image.height - 1);
    const uint8_t* p = image.pixelAt(x, y);
    return engine::Color4B(p[0], p[1], p[2], 255);
}

}  // namespace testsupport
