/*
 * Returns the build's store page and share link as strings.
 */
#include "screens/GameLinks.h"

namespace numora {

std::string GameLinks::storePage() { return NUMORA_STORE_PAGE_URL; }

std::string GameLinks::shareLink() { return NUMORA_SHARE_LINK; }

}  // namespace numora
