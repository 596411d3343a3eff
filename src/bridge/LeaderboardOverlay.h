#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bridge/LeaderboardSource.h"
#include "bridge/LeaderboardTable.h"
#include "engine/scene/input/Touch.h"
#include "engine/scene/Scene.h"

namespace engine {
class Label;
class Sprite;
class Touch;
namespace ui {
class Button;
}
}  // namespace engine

namespace numora {

// The leaderboard as the desktop and the page show it: the director's overlay over the game (the
// game in the background meanwhile, its last picture under a shade), a rounded panel in the
// game's own colours and font with the table's title, rows and note. It closes with the back key
// (Escape, backspace), a click or tap outside the panel, or its close button; `closed` runs then.
// Given a source (the world board), it shows the source's newer table when it comes, and under
// the rows the player's own place and a name to tap: the name is then typed in a field over the
// rows (Enter saves, Escape cancels) and the source's answer is shown there.
class LeaderboardOverlay : public engine::Scene {
  public:
    friend class engine::Factory;
    static constexpr const char* kFont = "Helvetica_Neue_Bold.fnt";
    static constexpr const char* kPanel = "leaderboard_panel.png";
    static constexpr const char* kCloseButton = "button_close.png";

    static LeaderboardOverlay* createWithTable(const LeaderboardTable& table, std::function<void()> closed);
    // Shows the table over the game through the director.
    static LeaderboardOverlay* show(const LeaderboardTable& table, std::function<void()> closed);

    ~LeaderboardOverlay() override;
    void close();
    // Takes newer tables and name answers from `source` (not owned; it outlives the overlay).
    void setSource(LeaderboardSource* source);
    // Shows another table in place of the one shown.
    void setTable(const LeaderboardTable& table);

    // The name: its tappable text under the rows (null when none is offered), and the field.
    engine::Label* getNameButton() const { return nameButton_; }
    bool isEditingName() const { return editing_; }
    const std::string& getTypedName() const { return typed_; }
    // What the field says under the name: how to save, "Saving...", or why a name was refused.
    const std::string& getNameStatus() const { return status_; }

    // What is drawn, for tests that find things on the picture.
    engine::Sprite* getPanel() const { return panel_; }
    engine::ui::Button* getCloseButton() const { return closeButton_; }
    // The centre of row i (0: the best) in the scene's points.
    engine::Vec2 rowCentre(int i) const;
    const LeaderboardTable& getTable() const { return table_; }

  private:
    bool initWithTable(const LeaderboardTable& table, std::function<void()> closed);
    void update(float dt) override;
    void build();
    // The shade and the panel, centred on the overlay's size (again after a resize).
    void placeFrame();
    void clearContent();
    void buildNameField();
    void startEditing();
    void stopEditing();
    void keyReleased(engine::KeyCode key);
    void typed(const std::string& text);
    engine::Label* addText(const std::string& text, float size, engine::Vec2 at, float anchorX,
                           engine::Color3B colour);
    bool touchBegan(engine::Touch* touch);
    void touchEnded(engine::Touch* touch);

    LeaderboardTable table_;
    std::function<void()> closed_;
    bool closing_ = false;
    engine::Sprite* panel_ = nullptr;  // children, owned by the tree
    engine::Sprite* shade_ = nullptr;
    engine::ui::Button* closeButton_ = nullptr;
    engine::Rect panelBox_;
    bool pressedOutside_ = false;
    bool pressedName_ = false;
    std::vector<engine::Node*> content_;  // what build() added, taken away by clearContent()
    std::vector<engine::Node*> field_;    // the name field, while a name is typed
    LeaderboardSource* source_ = nullptr;
    bool waitingTable_ = false, waitingRename_ = false;
    engine::Label* nameButton_ = nullptr;
    engine::Rect nameBox_;
    bool editing_ = false;
    std::string typed_, status_;
    engine::Label* fieldText_ = nullptr;
    engine::Label* fieldStatus_ = nullptr;
};

}  // namespace numora
