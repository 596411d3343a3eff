#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Color.h"
#include "engine/platform/offscreen/OffscreenPlatform.h"
#include "engine/render/DrawList.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/storage/FileUtils.h"
#include "support/EngineSandbox.h"
#include "support/Printers.h"

namespace rendertest {

// A plain untextured rectangle over the node's content box, for backgrounds in pixel tests.
class SolidNode : public engine::Node {
  public:
    static SolidNode* create(engine::Size size, engine::Color3B color) {
        auto* node = new SolidNode();
        node->init();
        node->setContentSize(size);
        node->setColor(color);
        node->autorelease();
        return node;
    }
    void draw(engine::DrawList& list, const engine::AffineTransform& toWorld, uint8_t opacity,
              const engine::Color3B& color) override {
        engine::DrawQuad& q = list.addQuad();
        const engine::Size s = getContentSize();
        q.corners[0] = toWorld.apply({0, 0});
        q.corners[1] = toWorld.apply({s.width, 0});
        q.corners[2] = toWorld.apply({s.width, s.height});
        q.corners[3] = toWorld.apply({0, s.height});
        for (auto& c : q.colors) c = engine::Color4B(color, opacity);
    }
};

// Clips its children to a rectangle in its own coordinates.
class ClipNode : public engine::Node {
  public:
    static ClipNode* create(engine::Rect rect) {
        auto* node = new ClipNode();
        node->init();
        node->rect_ = rect;
        node->autorelease();
        return node;
    }
    void visit(engine::DrawList& list, const engine::VisitState& state) override {
        engine::AffineTransform toWorld = getNodeToParentTransform().then(state.parentToWorld);
        engine::Vec2 a = toWorld.apply(rect_.origin);
        engine::Vec2 b = toWorld.apply({rect_.getMaxX(), rect_.getMaxY()});
        list.pushClip(engine::Rect(a.x, a.y, b.x - a.x, b.y - a.y));
        Node::visit(list, state);
        list.popClip();
    }

  private:
    engine::Rect rect_;
};

// An offscreen output of 540 x 960 pixels with the game's design size (320 wide) and content
// scale (5 pixels a point in the images), a running scene, and a folder for generated images.
class RenderTest : public ::testing::Test {
  protected:
    static constexpr float kContentScale = 5.0f;

    void SetUp() override {
        engine::Director& director = engine::Director::shared();
        director.setContentScaleFactor(kContentScale);
        engine::FileUtils::shared().setAssetSearchPaths({dir.path()});
        offscreen = std::make_unique<engine::OffscreenPlatform>(540, 960);
        ASSERT_TRUE(offscreen->isReady());
        scene = engine::Scene::create();
        director.runWithScene(scene);
    }

    void TearDown() override {
        // The scene goes before the surface it draws on; the sandbox resets the rest.
        engine::Director::shared().reset();
        offscreen.reset();
    }

    // Writes a w x h PNG whose pixels come from `pixel(x, y)` (y from the top).
    std::string writePng(const std::string& name, int w, int h,
                         const std::function<engine::Color4B(int, int)>& pixel) {
        engine::Image image;
        image.width = w;
        image.height = h;
        image.channels = 4;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                engine::Color4B c = pixel(x, y);
                image.pixels.insert(image.pixels.end(), {c.r, c.g, c.b, c.a});
            }
        }
        std::string path = dir.path() + name;
        EXPECT_TRUE(engine::ImageCodec::shared().encodePng(image, path));
        return path;
    }
    std::string writeSolidPng(const std::string& name, int w, int h, engine::Color4B c) {
        return writePng(name, w, h, [c](int, int) { return c; });
    }
    // The one-pixel white image the game stretches into rectangles.
    void writeWhiteDot() { writeSolidPng("whiteDot.png", 1, 1, engine::Color4B(255, 255, 255, 255)); }

    void addBackground(engine::Color3B color) {
        scene->addChild(SolidNode::create(engine::Director::shared().getVisibleSize(), color), -100);
    }

    engine::Color4B pixelAt(float x, float y) { return offscreen->readPixelAtPoint({x, y}); }
    void render() { offscreen->renderNow(); }

    testsupport::EngineSandbox sandbox;
    testsupport::TempDir dir;
    std::unique_ptr<engine::OffscreenPlatform> offscreen;
    engine::Scene* scene = nullptr;
};

}  // namespace rendertest
