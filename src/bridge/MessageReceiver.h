#pragma once

#include <string>

#include "bridge/MessageBridge.h"

namespace numora {

// The other end of the message bridge: on a phone, the Java method that receives every message
// of the core. It gets each message as one compact JSON envelope, synchronously, on the main thread.
class MessageReceiver {
  public:
    // A receiver that goes away while attached detaches itself, so later messages are dropped
    // instead of reaching freed memory.
    virtual ~MessageReceiver() {
        MessageBridge& bridge = MessageBridge::shared();
        if (bridge.getReceiver() == this) bridge.setReceiver(nullptr);
    }
    virtual void receive(const std::string& json) = 0;
};

}  // namespace numora
