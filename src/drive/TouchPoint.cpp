#include "drive/TouchPoint.h"

#include <algorithm>
#include <vector>

#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widget.h"

namespace numora {

namespace {

// Shown widgets that would claim a touch, in the order they are drawn (as the event dispatcher
// ranks its listeners: later is on top).
void collectTouchWidgets(engine::Node* node, std::vector<const engine::ui::Widget*>& out) {
    if (!node->isVisible()) return;
    node->forEachInDrawingOrder([&](engine::Node* child) { collectTouchWidgets(child, out); },
                                [&] {
                                    const auto* widget = dynamic_cast<const engine::ui::Widget*>(node);
                                    if (widget) out.push_back(widget);
                                });
}

// Samples across each side of the part of the widget on the screen.
constexpr int kSamples = 48;

}  // namespace

bool findTouchPoint(const engine::ui::Widget& target, engine::Vec2& point) {
    engine::Director& director = engine::Director::shared();
    engine::Scene* scene = director.getRunningScene();
    if (!scene) return false;
    std::vector<const engine::ui::Widget*> drawn;
    collectTouchWidgets(scene, drawn);
    std::size_t at = 0;
    while (at < drawn.size() && drawn[at] != &target) ++at;
    if (at == drawn.size()) return false;  // hidden, or not in the running scene
    std::vector<const engine::ui::Widget*> above;
    for (std::size_t i = at + 1; i < drawn.size(); ++i) {
        if (drawn[i]->isTouchEnabled() && drawn[i]->isEnabled()) above.push_back(drawn[i]);
    }
    const engine::Rect screen(director.getVisibleOrigin(), director.getVisibleSize());
    auto reaches = [&](engine::Vec2 p) {
        if (!target.hitTest(p)) return false;
        for (const engine::ui::Widget* w : above) {
            if (w->hitTest(p)) return false;
        }
        return true;
    };

    const engine::Size size = target.getContentSize();
    const engine::Vec2 centre =
        target.convertToWorldSpace(engine::Vec2(size.width * 0.5f, size.height * 0.5f));
    if (screen.containsPoint(centre) && reaches(centre)) {
        point = centre;
        return true;
    }
    // The box as drawn, in scene points.
    const engine::Vec2 corners[] = {target.convertToWorldSpace(engine::Vec2(0.0f, 0.0f)),
                                    target.convertToWorldSpace(engine::Vec2(size.width, 0.0f)),
                                    target.convertToWorldSpace(engine::Vec2(0.0f, size.height)),
                                    target.convertToWorldSpace(engine::Vec2(size.width, size.height))};
    engine::Vec2 low = corners[0], high = corners[0];
    for (const engine::Vec2& c : corners) {
        low.x = std::min(low.x, c.x);
        low.y = std::min(low.y, c.y);
        high.x = std::max(high.x, c.x);
        high.y = std::max(high.y, c.y);
    }
    const engine::Rect box(low, engine::Size(high.x - low.x, high.y - low.y));
    // The reachable sample of `area` nearest the centre.
    auto nearest = [&](const engine::Rect& area) {
        bool found = false;
        float best = 0.0f;
        if (area.empty()) return false;
        for (int j = 0; j < kSamples; ++j) {
            for (int i = 0; i < kSamples; ++i) {
                const engine::Vec2 p(
                    area.getMinX() + area.size.width * (static_cast<float>(i) + 0.5f) / kSamples,
                    area.getMinY() + area.size.height * (static_cast<float>(j) + 0.5f) / kSamples);
                if (!reaches(p)) continue;
                const float dx = p.x - centre.x, dy = p.y - centre.y;
                const float distance = dx * dx + dy * dy;
                if (!found || distance < best) {
                    found = true;
                    best = distance;
                    point = p;
                }
            }
        }
        return found;
    };
    // On the screen first; else where the scene draws it beyond the window's edge (a few points
    // high, the window shows only a strip of the scene, and the bot plays the rest as a taller
    // screen would show it).
    if (nearest(box.intersection(screen))) return true;
    if (reaches(centre)) {
        point = centre;
        return true;
    }
    return nearest(box);
}

}  // namespace numora
