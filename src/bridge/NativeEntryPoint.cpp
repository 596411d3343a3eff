/*
 * Passes native replies to the shared bridge; the C entry filters null first, since a std::string
 * cannot be built from it.
 */
#include "bridge/NativeEntryPoint.h"

#include "bridge/MessageBridge.h"

namespace numora::bridge {

void receiveNativeReply(const std::string& json) { MessageBridge::shared().receiveReply(json); }

}  // namespace numora::bridge

extern "C" void numora_bridge_receive_native_reply(const char* json) {
    if (!json) return;
    numora::bridge::receiveNativeReply(json);
}
