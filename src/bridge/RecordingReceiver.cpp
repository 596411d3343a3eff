/*
 * Reads recorded envelopes back on demand; the stored texts stay as received, and each call parses
 * afresh.
 */
#include "bridge/RecordingReceiver.h"

#include <json/reader.h>

namespace numora {

Json::Value RecordingReceiver::parsed(std::size_t index) const {
    Json::Value root;
    if (index >= texts_.size()) return root;
    Json::Reader reader;
    // A new null is returned because a failed parse may leave part of the message in root.
    if (!reader.parse(texts_[index], root, false)) return Json::Value();
    return root;
}

std::vector<std::string> RecordingReceiver::names() const {
    std::vector<std::string> result;
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        Json::Value root = parsed(i);
        const Json::Value& name =
            root.isObject() ? root["calling_method_name"] : Json::Value::nullSingleton();
        // An unreadable message adds an empty string, keeping positions equal to those in texts().
        result.push_back(name.isString() ? name.asString() : std::string());
    }
    return result;
}

}  // namespace numora
