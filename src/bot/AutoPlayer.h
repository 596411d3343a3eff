#pragma once

#include <cstdint>
#include <string>

#include "bot/MovePolicy.h"
#include "drive/FrameDriver.h"
#include "drive/InputFeed.h"
#include "engine/base/Geometry.h"

namespace engine {
class Node;
class Sprite;
}  // namespace engine
namespace engine::ui {
class Button;
}

namespace numora {

class GameLayer;

// A bot that plays through the same touches a player makes: a finger down on a cell of the
// chosen group, a slide to the target, the finger lifted there; buttons tapped where they are
// drawn and the touch reaches them (TouchPoint.h). It reads the board model and the node tree to decide, and
// never changes them itself. On the menu it starts a game, it plays the tutorial in its area, goes on after a
// victory and retries after a game over; it never quits a game.
class AutoPlayer : public FrameDriver {
  public:
    struct Pace {
        int thinkFrames = 1;  // frames between seeing a settled board and the finger going down
        int holdFrames = 1;   // frames the finger rests on the press cell and on the target
    };
    // A visible pace for the window: about two moves a second, each touch shown.
    static Pace demoPace() { return Pace{20, 12}; }
    // As fast as the game takes touches: the soak.
    static Pace soakPace() { return Pace{1, 1}; }

    explicit AutoPlayer(Pace pace, bool showTouches = false) : pace_(pace), showTouches_(showTouches) {}

    // After each frame (0: after the launch). Feeds the touches of the next frames.
    void afterFrame(uint64_t frame) override;

    // What the bot has done.
    int movesMade() const { return moves_; }
    const MovePolicy::Move& lastMove() const { return lastMove_; }
    // Times the game-over dialog's retry was tapped.
    int retries() const { return retries_; }
    // Stop retrying after a game over (the soak ends its game there).
    void setRetry(bool retry) { retry_ = retry; }
    // Why the bot cannot go on (a button it needs that no touch on the screen reaches); empty
    // while it can.
    const std::string& stuck() const { return stuck_; }

    // Nodes the bot looks at, for the soak.
    // Visible and every ancestor visible.
    static bool isShown(const engine::Node* node);

  private:
    bool busy(uint64_t frame) const { return !feed_.empty() || frame < readyAt_; }
    void decide(uint64_t frame);
    // False, with the reason in stuck_, when no touch on the screen reaches the button.
    bool tapButton(uint64_t frame, const engine::ui::Button& button, const char* name);
    void playMove(uint64_t frame, GameLayer& layer);
    void showTouch(engine::Vec2 point);

    Pace pace_;
    bool showTouches_;
    bool retry_ = true;
    InputFeed feed_;
    uint64_t readyAt_ = 0;
    uint64_t settledSince_ = 0;
    int moves_ = 0;
    int retries_ = 0;
    MovePolicy::Move lastMove_;
    std::string stuck_;
};

}  // namespace numora
