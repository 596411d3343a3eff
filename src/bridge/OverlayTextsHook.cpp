// The page's test hook for what an overlay says (the browser build only): the strings of the
// labels of the overlay shown over the game (the leaderboard), or of the running scene when none
// is, in the tree's drawing order, as a JSON array. A test reads the board's rows there as the
// player reads them, beside the pixels it checks. (The page's executable lists this file itself: an
// archive's member that nothing calls would not be linked.)
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <json/value.h>
#include <json/writer.h>

#include <functional>
#include <string>

#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"

extern "C" EMSCRIPTEN_KEEPALIVE const char* numora_web_debug_overlay_texts() {
    static std::string answer;
    Json::Value texts(Json::arrayValue);
    engine::Director& director = engine::Director::shared();
    engine::Node* root = director.getOverlay() ? director.getOverlay() : director.getRunningScene();
    std::function<void(engine::Node*)> visit = [&](engine::Node* node) {
        if (auto* label = dynamic_cast<engine::Label*>(node); label && label->isVisibleInTree())
            texts.append(label->getString());
        for (engine::Node* child : node->getChildren()) visit(child);
    };
    if (root) visit(root);
    Json::StreamWriterBuilder w;
    w["indentation"] = "";
    answer = Json::writeString(w, texts);
    return answer.c_str();
}

#endif  // __EMSCRIPTEN__
