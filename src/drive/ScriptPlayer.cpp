/*
 * Turns a parsed script into stored state before the launch and into touches and screenshots
 * during the run. prepare() writes the settings, the best score and, if the script has one, the
 * board. From then on each frame moves the script by one step: a pending release, a frame of
 * waiting, or the next command. Cells and buttons are looked up in the running scene only when
 * their command starts, so they are found where they are at that moment. Failures are noted in
 * failed_ and the script goes on.
 */
#include "drive/ScriptPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "board/GridNode.h"
#include "drive/InputFeed.h"
#include "drive/TerminalText.h"
#include "drive/TouchPoint.h"
#include "engine/scene/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/Button.h"
#include "model/Board.h"
#include "model/GridModel.h"
#include "model/SavedGame.h"
#include "screens/GameLayer.h"
#include "screens/GameNode.h"
#include "screens/GameoverNode.h"
#include "screens/MenuNode.h"
#include "screens/PauseNode.h"
#include "screens/RunningGameLayer.h"
#include "screens/VictoryNode.h"

namespace numora {

using engine::Vec2;

namespace {

// The press and its release carry the same finger number, so they belong to one touch.
constexpr int kFinger = 1;

// Through the same feed as replays and the bot, so a recording of a script replays it.
void deliverTouch(engine::TouchPhase phase, Vec2 point) {
    InputEvent e;
    e.phase = phase;
    e.finger = kFinger;
    e.point = point;
    InputFeed::deliver(e);
}

}  // namespace

// Must run before the game reads its settings and saved board. A negative best score means the
// script sets none, and without a board the saved game and the model's board are left alone.
void ScriptPlayer::prepare() const {
    engine::SettingsStore& store = engine::SettingsStore::shared();
    for (const InputScript::Setting& s : script_.settings()) {
        switch (s.type) {
            case InputScript::Setting::Type::Bool:
                store.setBoolForKey(s.key, s.boolValue);
                break;
            case InputScript::Setting::Type::Int:
                store.setIntegerForKey(s.key, s.intValue);
                break;
            case InputScript::Setting::Type::Float:
                store.setFloatForKey(s.key, s.floatValue);
                break;
        }
    }
    store.flush();
    GridModel& model = *GridModel::getInstance();
    // Stored with its hash, as the game stores a record.
    if (script_.best() >= 0) model.setBestScore(script_.best());
    if (!script_.hasBoard()) return;

    // Saved as the game saves a board, the ids laid out as on a new game.
    Board::Numbers numbers{};
    for (std::size_t y = 0; y < numbers.size(); ++y)
        for (std::size_t x = 0; x < numbers[y].size(); ++x) numbers[y][x] = script_.board()[y][x];
    SavedGame().write(SavedGame::textOf(Board::withNumbers(numbers), script_.score()));
    model.resetModel();
}

void ScriptPlayer::afterFrame(uint64_t frame) {
    // Frame 0 plays nothing, so the first command starts after frame 1. The call without an
    // argument is the stepping overload below.
    if (frame > 0) done_ = afterFrame();
}

// The order of the tests sets the timing: a release comes before everything else, so a tap begun
// after frame 10 lifts after frame 11, and the next command starts after frame 12.
bool ScriptPlayer::afterFrame() {
    if (releasePending_) {
        deliverTouch(engine::TouchPhase::ENDED, releaseAt_);
        releasePending_ = false;
        return false;
    }
    if (framesLeft_ > 0) {
        --framesLeft_;
        return false;
    }
    if (next_ < script_.commands().size()) {
        start(script_.commands()[next_++]);
        return false;
    }
    // Screenshots report back through a callback, so the script may run out of commands before its
    // last picture is written.
    return picturesDone_ == picturesAsked_;
}

// Only one release can be pending; afterFrame() sends it before it starts another command, so
// releaseAt_ is not overwritten too early.
void ScriptPlayer::press(Vec2 point) {
    deliverTouch(engine::TouchPhase::BEGAN, point);
    releaseAt_ = point;
    releasePending_ = true;
}

void ScriptPlayer::start(const InputScript::Command& c) {
    Vec2 point;
    switch (c.kind) {
        // A wait of 0.5 s is 30 frames: this call plus 29 counted down, so the next command starts
        // 30 calls later. A wait of 0 still takes this one call.
        case InputScript::Kind::Wait:
            // This call is the first of its frames.
            framesLeft_ = std::max(0, static_cast<int>(std::lround(c.seconds * 60.0)) - 1);
            break;
        case InputScript::Kind::Tap:
            press(Vec2(c.x, c.y));
            break;
        case InputScript::Kind::Cell:
            if (cellPoint(static_cast<int>(c.x), static_cast<int>(c.y), point)) {
                press(point);
            } else {
                // A missing target ends only this command: nothing is pressed, and the next
                // command starts after the next frame.
                std::fprintf(stderr, "numora: script line %d: there is no board\n", c.line);
                failed_ = true;
            }
            break;
        case InputScript::Kind::Button:
            if (buttonPoint(c.text, point)) {
                press(point);
            } else {
                std::fprintf(stderr, "numora: script line %d: no point of the button %s takes a touch\n",
                             c.line, c.text.c_str());
                failed_ = true;
            }
            break;
        case InputScript::Kind::Shot: {
            ++picturesAsked_;
            const std::string file = c.text;
            // The callback uses `this`, so the player must still exist when the picture is done.
            // It holds its own copy of the file name.
            engine::Director::shared().captureScreen(file, [this, file](bool ok, const std::string&) {
                // Counted whether or not the write succeeded; otherwise a failed picture would
                // keep the script from ever finishing.
                ++picturesDone_;
                if (!ok) {
                    std::fprintf(stderr, "numora: could not write the screenshot %s\n",
                                 quotedForTerminal(file, 200).c_str());
                    failed_ = true;
                }
            });
            break;
        }
    }
}

// The grid gives the tile's place in its own coordinates, which are then converted to the scene
// points a touch needs. `point` is set only when a grid exists.
bool ScriptPlayer::cellPoint(int column, int row, Vec2& point) const {
    GameLayer* layer = runningGameLayer();
    GridNode* grid = layer ? layer->getGridNode() : nullptr;
    if (!grid) return false;
    point = grid->convertToWorldSpace(
        grid->getTileCoordinatesForTilePosition(Vec2(static_cast<float>(column), static_cast<float>(row))));
    return true;
}

// An unknown name matches no line below, leaves `button` null and so gives false, as a missing
// game layer does.
bool ScriptPlayer::buttonPoint(const std::string& name, Vec2& point) const {
    GameLayer* layer = runningGameLayer();
    if (!layer) return false;
    MenuNode* menu = layer->getMenuNode();
    engine::ui::Button* button = nullptr;
    if (name == "new-game") button = menu->getStartButton();
    if (name == "how-to-play") button = menu->getHelpButton();
    if (name == "sound") button = menu->getSoundButton();
    if (name == "leaderboard") button = menu->getLeaderboardButton();
    if (name == "rate") button = menu->getRateButton();
    if (name == "home") button = layer->getGameNode()->getHomeButton();
    if (name == "yes") button = layer->getPauseNode()->getYesButton();
    if (name == "no") button = layer->getPauseNode()->getNoButton();
    if (name == "retry") button = layer->getGameoverNode()->getPlayButton();
    if (name == "share-game-over") button = layer->getGameoverNode()->getShareButton();
    if (name == "continue") button = layer->getVictoryNode()->getContinueButton();
    if (name == "share-victory") button = layer->getVictoryNode()->getShareButton();
    if (!button) return false;
    // A false here can mean hidden or fully covered. The walk up the parents tells them apart: one
    // invisible node, the button itself included, is enough to count as hidden.
    if (findTouchPoint(*button, point)) return true;
    // Not drawn (its screen is hidden): the tap goes where it would be, as before it shows.
    for (const engine::Node* node = button; node; node = node->getParent()) {
        if (!node->isVisible()) {
            const engine::Size size = button->getContentSize();
            point = button->convertToWorldSpace(Vec2(size.width * 0.5f, size.height * 0.5f));
            return true;
        }
    }
    return false;  // drawn, but covered everywhere
}

}  // namespace numora
