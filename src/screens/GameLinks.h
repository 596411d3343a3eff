#pragma once

#include <string>

namespace numora {

// The two addresses the game hands to the native side. Both are build settings
// (NUMORA_STORE_PAGE_URL and NUMORA_SHARE_LINK in src/screens/CMakeLists.txt).
struct GameLinks {
    // The game's page in the platform's app store, opened by the menu's rate button.
    static std::string storePage();
    // The game's download page, at the end of every shared message.
    static std::string shareLink();
};

}  // namespace numora
