#pragma once

namespace numora {

class GameLayer;

// The game layer of the scene the director runs now; null before the launch, after the end, or
// while another scene runs. What plays the game from outside (the script player, the bot, the
// soak, the tests' harness) finds the game this one way.
GameLayer* runningGameLayer();

}  // namespace numora
