#pragma once

#include <string>

namespace numora {

// The other end of the message bridge: on a phone, the Java method that receives every message
// of the core. It gets each message as one compact JSON envelope, synchronously, on the main thread.
class MessageReceiver {
  public:
    virtual ~MessageReceiver() = default;
    virtual void receive(const std::string& json) = 0;
};

}  // namespace numora
