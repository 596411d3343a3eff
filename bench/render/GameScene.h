#pragma once
// The game-like scene the render benchmarks draw: the background gradient, a full 5 x 5 board
// (each tile the rounded face tinted by its number, the tile overlay and the number), HUD text
// and 350 confetti (the white dot scaled to 20 x 10 points, tinted and rotated).

#include <string>
#include <vector>

#include "engine/render/TextureCache.h"
#include "engine/scene/BitmapFont.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerGradient.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

namespace benchscene {

constexpr const char* kFont = "Helvetica_Neue_Bold.fnt";
constexpr int kConfetti = 350;

// The pictures the board and the confetti are drawn from, packed into one atlas (with the font's
// page, so a tile's face, overlay and number batch together).
inline void packAtlas() {
#ifndef NUMORA_BENCH_BASELINE
    std::vector<std::string> files = {"tile_rounded.png", "tile.png", "whiteDot.png", "finger_pointer.png"};
    if (engine::BitmapFont* font = engine::BitmapFont::getOrLoad(kFont))
        files.push_back(font->getPagePath(0));
    engine::TextureCache::shared().addAtlas(files);
#endif
}

// `alternate`: every other confetti piece uses a second small picture, so consecutive quads
// switch pictures (one batch only if both come from one texture).
inline engine::Scene* buildGameScene(bool alternate) {
    using namespace engine;
    Director& director = Director::shared();
    const Size visible = director.getVisibleSize();
    const float w = visible.width, h = visible.height;
    Scene* scene = Scene::create();
    scene->addChild(
        LayerGradient::create(Color4B(215, 215, 215, 255), Color4B(247, 247, 247, 255), Vec2(0, h)));

    static const Color3B kColors[5] = {
        {193, 246, 255}, {255, 215, 207}, {200, 252, 189}, {239, 187, 254}, {255, 250, 193}};
    Node* board = Node::create();
    board->setPosition(w * 0.5f - 2 * 54.4f, h * 0.5f - 2 * 54.4f);
    scene->addChild(board);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            const int number = 1 + (x * 7 + y * 3) % 11;
            Node* tile = Node::create();
            tile->setPosition(x * 54.4f, y * 54.4f);
            Sprite* face = Sprite::create("tile_rounded.png");
            face->setColor(kColors[(x + y) % 5]);
            tile->addChild(face);
            tile->addChild(Sprite::create("tile.png"));
            Label* label = Label::createWithBMFont(kFont, std::to_string(number));
            label->setScale(0.5f);
            label->setColor(Color3B(90, 90, 90));
            tile->addChild(label);
            board->addChild(tile);
        }
    }

    // HUD: score, best, level and a line of help.
    const char* hud[4] = {"SCORE 12345", "BEST 99999", "LEVEL 7", "Tap a tile to merge its group"};
    for (int i = 0; i < 4; ++i) {
        Label* label = Label::createWithBMFont(kFont, hud[i], TextHAlignment::CENTER);
        label->setScale(i == 3 ? 0.4f : 0.6f);
        label->setColor(Color3B(88, 88, 88));
        label->setPosition(w * 0.5f, h - 30 - 26 * i);
        scene->addChild(label);
    }

    for (int i = 0; i < kConfetti; ++i) {
        const bool second = alternate && i % 2 == 1;
        Sprite* piece = Sprite::create(second ? "finger_pointer.png" : "whiteDot.png");
        // The dot is one pixel (0.2 points): 100 x 50 makes 20 x 10 points; the second picture is
        // scaled to the same size.
        const Size size = piece->getContentSize();
        if (size.width > 0 && size.height > 0) piece->setScale(20.0f / size.width, 10.0f / size.height);
        piece->setPosition(static_cast<float>((i * 37) % 300 + 10),
                           static_cast<float>((i * 53) % static_cast<int>(h - 20) + 10));
        piece->setRotation(static_cast<float>((i * 29) % 360));
        piece->setColor(Color3B(static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i * 3), 180));
        scene->addChild(piece);
    }
    return scene;
}

}  // namespace benchscene
