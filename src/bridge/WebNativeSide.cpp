/*
 * Logs each message, then gives it to one handler: the hook if it accepts, otherwise the fallback.
 */
#include "bridge/WebNativeSide.h"

#include <utility>

namespace numora {

WebNativeSide::WebNativeSide(Page page) : page_(std::move(page)) {}

void WebNativeSide::receive(const std::string& json) {
    if (page_.console) page_.console(kConsolePrefix + json);
    if (page_.hook && page_.hook(json)) return;
    fallback_.receive(json);
}

}  // namespace numora
