#include "bot/AutoPlayer.h"

#include "drive/TouchPoint.h"

#include "board/GridNode.h"
#include "engine/scene/actions/Actions.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "model/GridModel.h"
#include "screens/GameLayer.h"
#include "screens/GameNode.h"
#include "screens/GameoverNode.h"
#include "screens/MenuNode.h"
#include "screens/PauseNode.h"
#include "screens/RunningGameLayer.h"
#include "screens/TutorialNode.h"
#include "screens/VictoryNode.h"

namespace numora {

using engine::TouchPhase;
using engine::Vec2;

namespace {

// The bot's finger; a player's mouse is finger 0 and real fingers count from 1.
constexpr int kFinger = 7;
constexpr const char* kMarkerName = "autoplay-touch";

bool isTappable(const engine::ui::Button* button) {
    return button && AutoPlayer::isShown(button) && button->isTouchEnabled();
}

}  // namespace

bool AutoPlayer::isShown(const engine::Node* node) {
    for (; node; node = node->getParent()) {
        if (!node->isVisible()) return false;
    }
    return true;
}

void AutoPlayer::afterFrame(uint64_t frame) {
    // Decide first: a touch for the next frame goes out with this call.
    if (!busy(frame)) decide(frame);
    feed_.afterFrame(frame);
}

void AutoPlayer::decide(uint64_t frame) {
    GameLayer* layer = runningGameLayer();
    if (!layer) return;

    // Dialogs first: they lie over the board. A button answers once its screen has faded in.
    if (isShown(layer->getPauseNode())) {
        if (isTappable(layer->getPauseNode()->getNoButton()))
            tapButton(frame, *layer->getPauseNode()->getNoButton(), "no");
        return;
    }
    if (isShown(layer->getVictoryNode())) {
        if (isTappable(layer->getVictoryNode()->getContinueButton()))
            tapButton(frame, *layer->getVictoryNode()->getContinueButton(), "continue");
        return;
    }
    if (isShown(layer->getGameoverNode())) {
        if (retry_ && isTappable(layer->getGameoverNode()->getPlayButton()) &&
            tapButton(frame, *layer->getGameoverNode()->getPlayButton(), "retry"))
            ++retries_;
        return;
    }
    if (isShown(layer->getMenuNode())) {
        if (isTappable(layer->getMenuNode()->getStartButton()))
            tapButton(frame, *layer->getMenuNode()->getStartButton(), "new-game");
        return;
    }
    if (isShown(layer->getGameNode())) playMove(frame, *layer);
}

bool AutoPlayer::tapButton(uint64_t frame, const engine::ui::Button& button, const char* name) {
    // Where the button is drawn and a touch reaches it; the centre unless something lies on it.
    Vec2 point;
    if (!findTouchPoint(button, point)) {
        stuck_ = std::string("no point of the ") + name +
                 " button takes a touch (another covers it, or it has no picture)";
        return false;
    }
    stuck_.clear();
    const uint64_t down = frame + static_cast<uint64_t>(pace_.thinkFrames);
    feed_.addTouch(down, TouchPhase::BEGAN, kFinger, point);
    feed_.addTouch(down + static_cast<uint64_t>(pace_.holdFrames), TouchPhase::ENDED, kFinger, point);
    if (showTouches_) showTouch(point);
    // A screen's fade starts with the tap; look again once it has begun.
    readyAt_ = down + static_cast<uint64_t>(pace_.holdFrames) + 2;
    return true;
}

void AutoPlayer::playMove(uint64_t frame, GameLayer& layer) {
    GridNode* grid = layer.getGridNode();
    if (!grid || grid->areTilesUpdating() || grid->isVictoryPending()) {
        settledSince_ = 0;
        return;
    }
    // Wait a frame on a settled board: the end of a game is decided as it settles.
    if (settledSince_ == 0) {
        settledSince_ = frame;
        return;
    }
    GridModel& model = *GridModel::getInstance();
    const MovePolicy::Move move = MovePolicy::choose(model.getBoard(), grid->isTutorialOn());
    if (!move.found) return;  // no move left: the game-over dialog is on its way
    auto pointOf = [grid](int column, int row) {
        return grid->convertToWorldSpace(grid->getTileCoordinatesForTilePosition(
            Vec2(static_cast<float>(column), static_cast<float>(row))));
    };
    const Vec2 press = pointOf(move.pressColumn, move.pressRow);
    const Vec2 target = pointOf(move.targetColumn, move.targetRow);
    const uint64_t hold = static_cast<uint64_t>(pace_.holdFrames);
    const uint64_t down = frame + static_cast<uint64_t>(pace_.thinkFrames);
    feed_.addTouch(down, TouchPhase::BEGAN, kFinger, press);
    feed_.addTouch(down + hold, TouchPhase::MOVED, kFinger, target);
    feed_.addTouch(down + 2 * hold, TouchPhase::ENDED, kFinger, target);
    if (showTouches_) showTouch(press);
    lastMove_ = move;
    ++moves_;
    settledSince_ = 0;
    readyAt_ = down + 2 * hold + 1;
}

void AutoPlayer::showTouch(Vec2 point) {
    // A dark dot where the finger goes down, fading out: a demo shows what the bot does.
    engine::Scene* scene = engine::Director::shared().getRunningScene();
    if (!scene) return;
    auto* marker = dynamic_cast<engine::Sprite*>(scene->getChildByName(kMarkerName));
    if (!marker) {
        marker = engine::Sprite::create("whiteDot.png");
        if (!marker) return;
        scene->addChild(marker, 1000, kMarkerName);
    }
    marker->stopAllActions();
    marker->setColor(engine::Color3B(40, 40, 40));
    marker->setScale(70.0f);  // 14 points: the dot image is one pixel at five pixels a point
    marker->setPosition(point);
    marker->setOpacity(170);
    marker->setVisible(true);
    marker->runAction(engine::FadeTo::create(0.6f, 0));
}

}  // namespace numora
