#pragma once

#include <string>

namespace numora::bridge {

// Where the native side delivers a reply (one JSON envelope). Runs the matching callback at once,
// on the calling thread, which must be the main thread.
void receiveNativeReply(const std::string& json);

}  // namespace numora::bridge

// The same entry point with C linkage, for the phone's JNI glue. A null pointer is ignored.
extern "C" void numora_bridge_receive_native_reply(const char* json);
