#pragma once

#include <functional>
#include <string>

#include "bridge/LeaderboardTable.h"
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
class LeaderboardOverlay : public engine::Scene {
  public:
    friend class engine::Factory;
    static constexpr const char* kFont = "Helvetica_Neue_Bold.fnt";
    static constexpr const char* kPanel = "leaderboard_panel.png";
    static constexpr const char* kCloseButton = "button_close.png";

    static LeaderboardOverlay* createWithTable(const LeaderboardTable& table, std::function<void()> closed);
    // Shows the table over the game through the director.
    static LeaderboardOverlay* show(const LeaderboardTable& table, std::function<void()> closed);

    void close();

    // What is drawn, for tests that find things on the picture.
    engine::Sprite* getPanel() const { return panel_; }
    engine::ui::Button* getCloseButton() const { return closeButton_; }
    // The centre of row i (0: the best) in the scene's points.
    engine::Vec2 rowCentre(int i) const;
    const LeaderboardTable& getTable() const { return table_; }

  private:
    bool initWithTable(const LeaderboardTable& table, std::function<void()> closed);
    engine::Label* addText(const std::string& text, float size, engine::Vec2 at, float anchorX,
                           engine::Color3B colour);
    bool touchBegan(engine::Touch* touch);
    void touchEnded(engine::Touch* touch);

    LeaderboardTable table_;
    std::function<void()> closed_;
    bool closing_ = false;
    engine::Sprite* panel_ = nullptr;  // children, owned by the tree
    engine::ui::Button* closeButton_ = nullptr;
    engine::Rect panelBox_;
    bool pressedOutside_ = false;
};

}  // namespace numora
