#include "bridge/MessageBridge.h"

#include <cstdio>
#include <string>
#include <utility>

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include "bridge/BridgeValueMapping.h"
#include "bridge/MessageReceiver.h"

namespace numora {

namespace {

constexpr const char* kNameKey = "calling_method_name";
constexpr const char* kParamsKey = "calling_method_params";

// Offset of the first bracket that opens level maxDepth + 1, or npos. Skips strings and comments
// the way the reader's lexer does (it takes comments between members and after array items even
// when comments are off), so brackets inside them neither count nor hide real nesting.
std::size_t findTooDeepNesting(const std::string& text, int maxDepth) {
    int depth = 0;
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size; ++i) {
        char c = text[i];
        if (c == '"') {
            for (++i; i < size && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
        } else if (c == '/' && i + 1 < size && text[i + 1] == '*') {
            std::size_t close = text.find("*/", i + 2);
            if (close == std::string::npos) return std::string::npos;
            i = close + 1;
        } else if (c == '/' && i + 1 < size && text[i + 1] == '/') {
            while (i < size && text[i] != '\n' && text[i] != '\r') ++i;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::string::npos;
}

// 1-based line of a byte offset, counting line breaks the way jsoncpp's error messages do
// ("\r\n", "\r" and "\n" each end a line), so our line matches its "* Line N" text.
int lineOfOffset(const std::string& text, std::size_t offset) {
    int line = 1;
    std::size_t end = offset < text.size() ? offset : text.size();
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            ++line;
        } else if (text[i] == '\n') {
            ++line;
        }
    }
    return line;
}

void reportParseError(int line, const std::string& message) {
    std::fprintf(stderr, "error: on line %d: %s\n", line, message.c_str());
}

// Parses a reply; false (after the one stderr line) when it is not JSON we accept.
bool parseReply(const std::string& text, Json::Value& root) {
    std::size_t tooDeep = findTooDeepNesting(text, MessageBridge::kMaxReplyDepth);
    if (tooDeep != std::string::npos) {
        reportParseError(lineOfOffset(text, tooDeep),
                         "Nesting deeper than " + std::to_string(MessageBridge::kMaxReplyDepth) + " levels.");
        return false;
    }
    Json::Features features = Json::Features::all();
    features.allowComments_ = false;
    Json::Reader reader(features);
    const char* begin = text.data();
    if (reader.parse(begin, begin + text.size(), root, false)) return true;
    std::vector<Json::Reader::StructuredError> errors = reader.getStructuredErrors();
    if (errors.empty()) {
        reportParseError(1, "Unknown parse error.");
    } else {
        std::size_t offset =
            errors.front().offset_start > 0 ? static_cast<std::size_t>(errors.front().offset_start) : 0;
        reportParseError(lineOfOffset(text, offset), errors.front().message);
    }
    return false;
}

}  // namespace

MessageBridge& MessageBridge::shared() {
    // Never destroyed: receivers and helpers that live in statics unregister from their own
    // destructors, which may run after a function-local bridge would already be gone.
    static MessageBridge* bridge = new MessageBridge();
    return *bridge;
}

void MessageBridge::registerCallback(const std::string& group, const std::string& name, Callback callback,
                                     engine::Node* target) {
    registrations_.push_back(Registration{group, name, std::move(callback), target});
}

void MessageBridge::removeCallbacksForTarget(const engine::Node* target) {
    if (!target) return;
    // receiveReply runs a copy of the callable, so erasing here never frees a running callback.
    std::erase_if(registrations_, [target](const Registration& r) { return r.target == target; });
}

std::string MessageBridge::makeEnvelope(const std::string& name, const engine::Value& params) {
    Json::Value envelope(Json::objectValue);
    envelope[kNameKey] = name;
    if (!params.isNull()) envelope[kParamsKey] = BridgeValueMapping::toJson(params);
    // FastWriter escapes every character outside ASCII as \uXXXX (it never emits raw UTF-8).
    Json::FastWriter writer;
    writer.omitEndingLineFeed();
    return writer.write(envelope);
}

void MessageBridge::sendMessage(const std::string& name, const engine::Value& params) {
    if (!receiver_) return;
    receiver_->receive(makeEnvelope(name, params));
}

void MessageBridge::receiveReply(const std::string& text) {
    Json::Value root;
    if (!parseReply(text, root)) return;
    if (!root.isObject()) return;
    const Json::Value* name = root.find(kNameKey, kNameKey + std::char_traits<char>::length(kNameKey));
    if (!name || !name->isString()) return;
    const std::string replyName = name->asString();

    // Copy the callable: it may register more callbacks, which can move the list.
    Callback callback;
    for (const Registration& registration : registrations_) {
        if (registration.name == replyName) {
            callback = registration.callback;
            break;
        }
    }
    if (!callback) return;

    const Json::Value* params =
        root.find(kParamsKey, kParamsKey + std::char_traits<char>::length(kParamsKey));
    engine::Value value = params ? BridgeValueMapping::fromJson(*params) : engine::Value();
    callback(nullptr, value);
}

void MessageBridge::resetForTesting() {
    registrations_.clear();
    receiver_ = nullptr;
}

}  // namespace numora
