#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/input/EventDispatcher.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/storage/FileUtils.h"
#include "engine/ui/Widget.h"
#include "support/EngineSandbox.h"
#include "support/Printers.h"

namespace uitest {

inline const char* name(engine::ui::TouchEventType type) {
    switch (type) {
        case engine::ui::TouchEventType::BEGAN:
            return "began";
        case engine::ui::TouchEventType::MOVED:
            return "moved";
        case engine::ui::TouchEventType::ENDED:
            return "ended";
        case engine::ui::TouchEventType::CANCELED:
            return "canceled";
    }
    return "?";
}

// A running scene at content scale 5, a folder of generated images on the asset path, and touch
// helpers that deliver each event in its own frame.
class UiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Director& director = engine::Director::shared();
        director.setContentScaleFactor(5.0f);
        engine::FileUtils::shared().setAssetSearchPaths({dir.path()});
        scene = engine::Scene::create();
        director.runWithScene(scene);
    }

    // A w x h pixel image of one colour (w / 5 x h / 5 points).
    void writeImage(const std::string& file, int w, int h, uint8_t grey = 255) {
        engine::Image image;
        image.width = w;
        image.height = h;
        image.channels = 4;
        image.pixels.assign(static_cast<std::size_t>(w * h * 4), grey);
        ASSERT_TRUE(engine::ImageCodec::shared().encodePng(image, dir.path() + file));
    }

    // Records a widget's callbacks as "began moved ended ".
    void record(engine::ui::Widget* widget) {
        widget->addTouchEventListener([this](engine::Ref*, engine::ui::TouchEventType type) {
            events += name(type);
            events += ' ';
        });
    }

    void touch(engine::TouchPhase phase, engine::Vec2 at) {
        engine::EventDispatcher::shared().queueTouch(phase, 1, at);
        engine::Director::shared().stepFrame();
    }
    void press(engine::Vec2 at) { touch(engine::TouchPhase::BEGAN, at); }
    void moveTo(engine::Vec2 at) { touch(engine::TouchPhase::MOVED, at); }
    void release(engine::Vec2 at) { touch(engine::TouchPhase::ENDED, at); }
    void tap(engine::Vec2 at) {
        press(at);
        release(at);
    }

    testsupport::EngineSandbox sandbox;
    testsupport::TempDir dir;
    engine::Scene* scene = nullptr;
    std::string events;
};

}  // namespace uitest
