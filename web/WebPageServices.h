#pragma once

namespace numora {

class WebNativeSide;

// The page's own answers to what the phone's Java side does outside the game (the browser build
// only): a share goes to the browser's share sheet with the picture where the browser offers
// one, else the picture is downloaded and the text copied; the rate link opens in a new tab. The
// leaderboard is the desktop's, drawn over the game.
void installPageServices(WebNativeSide& side);

}  // namespace numora
