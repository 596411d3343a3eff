#include "bridge/LeaderboardOverlay.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "engine/base/Log.h"
#include "engine/base/NotificationCenter.h"
#include "engine/scene/input/EventDispatcher.h"
#include "engine/scene/input/EventListener.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"

namespace numora {

using engine::Color3B;
using engine::Vec2;

namespace {

// The game's palette (assets/art/make_art.py): body ink, the leaderboard button's purple and the
// light face of tile 4 behind the player's latest entry.
constexpr Color3B kInk(88, 88, 88);
constexpr Color3B kSoftInk(140, 140, 140);
constexpr Color3B kPurple(186, 95, 209);
constexpr Color3B kLatest(239, 187, 254);
constexpr Color3B kWhite(255, 255, 255);

// The panel picture's layout, in points from its top-left corner (leaderboard_panel in the art).
constexpr float kPanelW = 280.0f, kPanelH = 400.0f;
constexpr float kHeaderH = 56.0f;
constexpr float kFirstRowTop = 72.0f, kRowPitch = 30.0f;
constexpr int kRows = 10;
// The font's line is 48 points at scale 1 (240 font pixels at the content scale of 5).
constexpr float kFontLine = 48.0f;
// How dark the shade over the game is.
constexpr uint8_t kShadeOpacity = 150;

}  // namespace

LeaderboardOverlay* LeaderboardOverlay::createWithTable(const LeaderboardTable& table,
                                                        std::function<void()> closed) {
    return engine::createWith<LeaderboardOverlay>(
        [&](LeaderboardOverlay& o) { return o.initWithTable(table, std::move(closed)); });
}

LeaderboardOverlay* LeaderboardOverlay::show(const LeaderboardTable& table, std::function<void()> closed) {
    LeaderboardOverlay* overlay = createWithTable(table, std::move(closed));
    if (overlay) engine::Director::shared().showOverlay(overlay);
    return overlay;
}

engine::Label* LeaderboardOverlay::addText(const std::string& text, float size, Vec2 at, float anchorX,
                                           Color3B colour) {
    engine::Label* label = engine::Label::createWithBMFont(kFont, text);
    if (!label) return nullptr;
    label->setScale(size / kFontLine);
    label->setAnchorPoint(Vec2(anchorX, 0.5f));
    label->setPosition(at);
    label->setColor(colour);
    addChild(label);
    content_.push_back(label);
    return label;
}

bool LeaderboardOverlay::initWithTable(const LeaderboardTable& table, std::function<void()> closed) {
    if (!Scene::init()) return false;
    table_ = table;
    closed_ = std::move(closed);
    // A shade over all of the game, the bands beside it included, whatever the window's shape.
    shade_ = engine::Sprite::create("whiteDot.png");
    shade_->setColor(Color3B(0, 0, 0));
    shade_->setOpacity(kShadeOpacity);
    addChild(shade_);
    panel_ = engine::Sprite::create(kPanel);
    addChild(panel_);
    placeFrame();
    build();

    // Every touch is the overlay's: on the panel it does nothing, outside it closes.
    auto touches = engine::TouchListener::create();
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [this](engine::Touch* t) { return touchBegan(t); };
    touches->onTouchEnded = [this](engine::Touch* t) { touchEnded(t); };
    engine::EventDispatcher::shared().addEventListenerWithSceneGraphPriority(touches, this);
    auto keys = engine::KeyboardListener::create();
    keys->onKeyReleased = [this](engine::KeyCode key) { keyReleased(key); };
    keys->onTextInput = [this](const std::string& text) { typed(text); };
    engine::EventDispatcher::shared().addEventListenerWithSceneGraphPriority(keys, this);
    // A resized window: the director has given the overlay its new size; the panel follows.
    engine::NotificationCenter::shared().addObserver(this, engine::Director::kVisibleSizeChanged,
                                                     [this](engine::Ref*) {
                                                         placeFrame();
                                                         setTable(table_);
                                                     });
    return true;
}

void LeaderboardOverlay::placeFrame() {
    const engine::Size visible = getContentSize();
    const Vec2 centre(visible.width * 0.5f, visible.height * 0.5f);
    // (Twenty times the visible area each way covers any window; far larger sizes lose the
    // quad's precision in the software renderer.)
    shade_->setScale(visible.width * 5.0f * 20.0f, visible.height * 5.0f * 20.0f);
    shade_->setPosition(centre);
    panel_->setPosition(centre);
    const float left = centre.x - kPanelW * 0.5f, top = centre.y + kPanelH * 0.5f;
    panelBox_ = engine::Rect(left, top - kPanelH, kPanelW, kPanelH);
}

LeaderboardOverlay::~LeaderboardOverlay() {
    engine::NotificationCenter::shared().removeAllObservers(this);
    if (editing_) engine::EventDispatcher::shared().setTextInputActive(false);
}

void LeaderboardOverlay::clearContent() {
    for (engine::Node* node : content_) node->removeFromParent();
    content_.clear();
    closeButton_ = nullptr;
    nameButton_ = nullptr;
}

// The table's title, rows, note, and the player's own line with the name to tap.
void LeaderboardOverlay::build() {
    const engine::Size visible = getContentSize();
    const Vec2 centre(visible.width * 0.5f, visible.height * 0.5f);
    const float left = centre.x - kPanelW * 0.5f, top = centre.y + kPanelH * 0.5f;

    addText(table_.title, 19.0f, Vec2(left + 56.0f, top - kHeaderH * 0.5f), 0.0f, kWhite);
    closeButton_ = engine::ui::Button::create(kCloseButton);
    closeButton_->setZoomScale(-0.05f);
    closeButton_->setPosition(Vec2(left + kPanelW - 30.0f, top - kHeaderH * 0.5f));
    closeButton_->addTouchEventListener([this](engine::Ref*, engine::ui::TouchEventType type) {
        if (type == engine::ui::TouchEventType::ENDED) close();
    });
    addChild(closeButton_);
    content_.push_back(closeButton_);

    if (table_.rows.empty()) {
        engine::Label* empty =
            addText(table_.emptyMessage, 15.0f, Vec2(centre.x, top - 180.0f), 0.5f, kSoftInk);
        if (empty) empty->setAlignment(engine::TextHAlignment::CENTER);
    }
    const int shown = static_cast<int>(std::min<std::size_t>(table_.rows.size(), kRows));
    for (int i = 0; i < shown; ++i) {
        const LeaderboardTable::Row& row = table_.rows[static_cast<std::size_t>(i)];
        const Vec2 at = rowCentre(i);
        if (row.marked) {
            // The latest entry: a band of the board's light colour, its words in the full colour.
            engine::Sprite* band = engine::Sprite::create("whiteDot.png");
            band->setColor(kLatest);
            band->setScale((kPanelW - 28.0f) * 5.0f, (kRowPitch - 4.0f) * 5.0f);
            band->setPosition(at);
            addChild(band);
            content_.push_back(band);
        }
        const Color3B ink = row.marked ? kPurple : kInk;
        addText(std::to_string(row.rank) + ".", 15.0f, Vec2(left + 22.0f, at.y), 0.0f,
                row.marked ? kPurple : kSoftInk);
        addText(row.value, 17.0f, Vec2(left + 58.0f, at.y), 0.0f, ink);
        const std::string& right = row.name.empty() ? row.date : row.name;
        if (!right.empty()) addText(right, 13.0f, Vec2(left + kPanelW - 22.0f, at.y), 1.0f, ink);
    }
    const float bottom = top - kPanelH + 16.0f;
    if (!table_.note.empty()) addText(table_.note, 11.0f, Vec2(centre.x, bottom), 0.5f, kSoftInk);
    if (!table_.own.empty()) addText(table_.own, 11.0f, Vec2(left + 22.0f, bottom), 0.0f, kPurple);
    // A name to choose only where the world board answered (no note saying it did not).
    const std::string name = source_ ? source_->playerName() : std::string();
    if (!name.empty() && table_.note.empty()) {
        nameButton_ = addText("Name: " + name, 11.0f, Vec2(left + kPanelW - 22.0f, bottom), 1.0f, kPurple);
        if (nameButton_) {
            const engine::Rect box = nameButton_->getBoundingBox();
            // A finger's worth around the small text.
            nameBox_ = engine::Rect(box.origin.x - 6.0f, bottom - 14.0f, box.size.width + 12.0f, 28.0f);
        }
    }
}

void LeaderboardOverlay::setTable(const LeaderboardTable& table) {
    table_ = table;
    clearContent();
    build();
    // A field being typed in stays on top of the new rows.
    if (editing_) buildNameField();
}

void LeaderboardOverlay::setSource(LeaderboardSource* source) {
    source_ = source;
    waitingTable_ = source != nullptr;
    setTable(table_);
}

void LeaderboardOverlay::update(float) {
    if (!source_) return;
    if (waitingTable_) {
        if (std::optional<LeaderboardTable> table = source_->poll()) {
            waitingTable_ = false;
            setTable(*table);
        }
    }
    if (waitingRename_) {
        if (std::optional<std::string> refused = source_->pollRename()) {
            waitingRename_ = false;
            if (refused->empty()) {
                ENGINE_LOG("bridge", "display name saved");
                stopEditing();
                // The player's own rows on the world board go by the new name from now on.
                if (table_.note.empty())
                    for (LeaderboardTable::Row& row : table_.rows)
                        if (row.marked && !row.name.empty()) row.name = source_->playerName();
                setTable(table_);
            } else {
                status_ = *refused;
                if (editing_) buildNameField();
            }
        }
    }
}

// [SECTION] The name field

void LeaderboardOverlay::buildNameField() {
    for (engine::Node* node : field_) node->removeFromParent();
    field_.clear();
    const engine::Size visible = getContentSize();
    const Vec2 centre(visible.width * 0.5f, visible.height * 0.5f);
    const float left = centre.x - kPanelW * 0.5f;
    auto add = [&](engine::Node* node) {
        addChild(node);
        field_.push_back(node);
    };
    engine::Sprite* edge = engine::Sprite::create("whiteDot.png");
    edge->setColor(kPurple);
    edge->setScale((kPanelW - 24.0f) * 5.0f, 104.0f * 5.0f);
    edge->setPosition(centre);
    add(edge);
    engine::Sprite* band = engine::Sprite::create("whiteDot.png");
    band->setColor(kWhite);
    band->setScale((kPanelW - 28.0f) * 5.0f, 100.0f * 5.0f);
    band->setPosition(centre);
    add(band);
    auto text = [&](const std::string& words, float size, float y, Color3B colour) {
        engine::Label* label = engine::Label::createWithBMFont(kFont, words);
        label->setScale(size / kFontLine);
        label->setAnchorPoint(Vec2(0.0f, 0.5f));
        label->setPosition(Vec2(left + 26.0f, centre.y + y));
        label->setColor(colour);
        add(label);
        return label;
    };
    text("Your name on the world board", 12.0f, 32.0f, kSoftInk);
    fieldText_ = text(typed_ + "_", 19.0f, 2.0f, kPurple);
    fieldStatus_ = text(status_, 11.0f, -32.0f, kInk);
}

void LeaderboardOverlay::startEditing() {
    if (editing_ || !source_) return;
    editing_ = true;
    typed_ = source_->playerName();
    status_ = "Enter saves, Escape cancels";
    engine::EventDispatcher::shared().setTextInputActive(true);
    buildNameField();
}

void LeaderboardOverlay::stopEditing() {
    if (!editing_) return;
    editing_ = false;
    engine::EventDispatcher::shared().setTextInputActive(false);
    for (engine::Node* node : field_) node->removeFromParent();
    field_.clear();
    fieldText_ = fieldStatus_ = nullptr;
}

void LeaderboardOverlay::typed(const std::string& text) {
    // Room for the longest name the server takes (24 characters of up to four bytes).
    if (!editing_ || typed_.size() + text.size() > 96) return;
    typed_ += text;
    buildNameField();
}

void LeaderboardOverlay::keyReleased(engine::KeyCode key) {
    if (!editing_) {
        if (key == engine::KeyCode::BACK || key == engine::KeyCode::BACKSPACE) close();
        return;
    }
    switch (key) {
        case engine::KeyCode::BACK:
            stopEditing();
            break;
        case engine::KeyCode::BACKSPACE:
            // One character: past the UTF-8 continuation bytes to the one that starts it.
            while (!typed_.empty() && (static_cast<unsigned char>(typed_.back()) & 0xC0) == 0x80)
                typed_.pop_back();
            if (!typed_.empty()) typed_.pop_back();
            buildNameField();
            break;
        case engine::KeyCode::ENTER:
            if (waitingRename_) break;
            waitingRename_ = true;
            status_ = "Saving...";
            buildNameField();
            source_->rename(typed_);
            break;
        default:
            break;
    }
}

Vec2 LeaderboardOverlay::rowCentre(int i) const {
    const engine::Size visible = getContentSize();
    const float top = visible.height * 0.5f + kPanelH * 0.5f;
    return Vec2(visible.width * 0.5f, top - kFirstRowTop - kRowPitch * (static_cast<float>(i) + 0.5f));
}

bool LeaderboardOverlay::touchBegan(engine::Touch* touch) {
    pressedOutside_ = !panelBox_.containsPoint(touch->getLocation());
    pressedName_ = nameButton_ && !editing_ && nameBox_.containsPoint(touch->getLocation());
    return true;
}

void LeaderboardOverlay::touchEnded(engine::Touch* touch) {
    // Pressed and lifted outside the panel: the player clicked away from it.
    if (pressedOutside_ && !panelBox_.containsPoint(touch->getLocation()))
        close();
    else if (pressedName_ && nameButton_ && nameBox_.containsPoint(touch->getLocation()))
        startEditing();
    pressedOutside_ = pressedName_ = false;
}

void LeaderboardOverlay::close() {
    if (closing_) return;
    closing_ = true;
    stopEditing();
    ENGINE_LOG("bridge", "leaderboard closed");
    if (engine::Director::shared().getOverlay() == this) engine::Director::shared().closeOverlay();
    if (closed_) closed_();
}

}  // namespace numora
