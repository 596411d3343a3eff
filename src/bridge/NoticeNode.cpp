/*
 * Builds a small fixed-size band with centred text and hands it to the director for a limited
 * time. show() goes through createWithLines(), whose initWithLines() does the whole layout once;
 * nothing is laid out again later, so a change of the visible size does not move a notice already
 * built.
 */
#include "bridge/NoticeNode.h"

#include <algorithm>

#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"

namespace numora {

namespace {

constexpr float kBandW = 300.0f, kBandH = 64.0f;
constexpr float kFontLine = 48.0f;  // the font's line at scale 1, in points
constexpr float kTextSize = 12.5f;

}  // namespace

NoticeNode* NoticeNode::createWithLines(const std::vector<std::string>& lines) {
    return engine::createWith<NoticeNode>([&](NoticeNode& n) { return n.initWithLines(lines); });
}

NoticeNode* NoticeNode::show(const std::vector<std::string>& lines) {
    NoticeNode* notice = createWithLines(lines);
    // A notice that could not be created leaves the director untouched, and the caller gets the
    // null back.
    if (notice) engine::Director::shared().showNotice(notice, kSeconds);
    return notice;
}

bool NoticeNode::initWithLines(const std::vector<std::string>& lines) {
    if (!Node::init()) return false;
    lines_ = lines;
    setCascadeOpacityEnabled(true);
    const engine::Size visible = engine::Director::shared().getVisibleSize();
    setContentSize(engine::Size(kBandW, kBandH));
    setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    // Above the menu's and the game's bottom strip, clear of the dialogs' buttons.
    setPosition(engine::Vec2(visible.width * 0.5f, 90.0f));
    engine::Sprite* band = engine::Sprite::create("notice.png");
    band->setPosition(engine::Vec2(kBandW * 0.5f, kBandH * 0.5f));
    addChild(band);
    // Only the first two lines are drawn, though lines_ keeps them all; an empty list gives a bare
    // band.
    const std::size_t count = std::min<std::size_t>(lines.size(), 2);
    for (std::size_t i = 0; i < count; ++i) {
        engine::Label* label = engine::Label::createWithBMFont("Helvetica_Neue_Bold.fnt", lines[i]);
        if (!label) continue;
        float scale = kTextSize / kFontLine;
        // A long folder name is made smaller rather than cut.
        const float width = label->getContentSize().width * scale;
        if (width > kBandW - 24.0f) scale *= (kBandW - 24.0f) / width;
        label->setScale(scale);
        label->setColor(engine::Color3B(255, 255, 255));
        // One line sits at 32, the middle; two sit at 43.52 and 20.48, the first on top because y
        // grows upwards.
        const float y = count == 1 ? kBandH * 0.5f : kBandH * (i == 0 ? 0.68f : 0.32f);
        label->setPosition(engine::Vec2(kBandW * 0.5f, y));
        addChild(label);
    }
    return true;
}

}  // namespace numora
