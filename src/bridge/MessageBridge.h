#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Value.h"

namespace engine {
class Node;
}

namespace numora {

class MessageReceiver;

// The native message bridge. Messages leave as one JSON envelope
//   {"calling_method_name":NAME,"calling_method_params":PARAMS}
// (params omitted when null) handed to the attached receiver; replies come back as the same
// envelope through the native entry point and run the first callback registered under their name.
// Main thread only: sending and dispatch are synchronous and nothing is locked.
class MessageBridge {
  public:
    using Callback = std::function<void(engine::Node* sender, const engine::Value& value)>;

    struct Registration {
        std::string group;
        std::string name;
        Callback callback;
        engine::Node* target;  // not retained
    };

    // Replies nested deeper than this are refused before they reach the parser, so a hostile
    // reply cannot run the recursive reader (or our conversion) out of stack.
    static constexpr int kMaxReplyDepth = 64;

    static MessageBridge& shared();

    // Appends a registration (a later one of the same name is never reached while an earlier one
    // exists).
    void registerCallback(const std::string& group, const std::string& name, Callback callback,
                          engine::Node* target);

    // Drops every registration made with this target, keeping the order of the others. An object
    // that registered callbacks bound to itself calls this as it goes away, so that a later reply
    // cannot run into freed memory. Safe from inside a callback. A null target removes nothing.
    void removeCallbacksForTarget(const engine::Node* target);

    // Writes the envelope and hands it to the receiver. Without a receiver the message is dropped.
    void sendMessage(const std::string& name, const engine::Value& params);

    // One reply from the native side. Text that is not JSON writes one "error: on line N: MSG"
    // line to stderr; a reply without a string name, or with a name nothing is registered under,
    // is ignored.
    void receiveReply(const std::string& text);

    // Not owned. Null detaches. A receiver detaches itself when it is destroyed.
    void setReceiver(MessageReceiver* receiver) { receiver_ = receiver; }
    MessageReceiver* getReceiver() const { return receiver_; }

    const std::vector<Registration>& getRegistrations() const { return registrations_; }

    // Compact, every non-ASCII character escaped as \uXXXX (surrogate pairs beyond the BMP),
    // no final line feed.
    static std::string makeEnvelope(const std::string& name, const engine::Value& params);

    // Forgets every registration and detaches the receiver; tests start from a clean bridge.
    void resetForTesting();

  private:
    MessageBridge() = default;

    std::vector<Registration> registrations_;
    MessageReceiver* receiver_ = nullptr;
};

}  // namespace numora
