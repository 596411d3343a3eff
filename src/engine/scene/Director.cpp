#include "engine/scene/Director.h"

#include "engine/actions/ActionManager.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"
#include "engine/scene/View.h"

namespace engine {

Director& Director::shared() {
    static Director director;
    return director;
}

// [SECTION] View configuration

void Director::setView(View* view) {
    if (view == view_) return;
    if (view) view->retain();
    if (view_) view_->release();
    view_ = view;
    pushOutputScale();
}

void Director::setDesignResolutionSize(float width, float height, ResolutionPolicy) {
    designSize_ = Size(width, height);
    pushOutputScale();
}

void Director::setContentScaleFactor(float factor) {
    contentScale_ = factor;
    pushOutputScale();
}

void Director::setRenderTarget(RenderTarget* target) {
    renderTarget_ = target;
    pushOutputScale();
}

void Director::pushOutputScale() {
    float pixelsPerPoint = getPointToPixelScale();
    if (renderTarget_) {
        const int width = renderTarget_->outputPixelWidth();
        pixelsPerPoint =
            width > 0 && designSize_.width > 0.0f ? static_cast<float>(width) / designSize_.width : 1.0f;
        if (renderTarget_->pixelsPerPoint() != pixelsPerPoint)
            renderTarget_->setPixelsPerPoint(pixelsPerPoint);
        // A target that decides for itself has the last word.
        pixelsPerPoint = renderTarget_->pixelsPerPoint();
    }
    TextureCache& cache = TextureCache::shared();
    if (cache.getContentScale() != contentScale_ || cache.getPixelsPerPoint() != pixelsPerPoint)
        cache.setOutputScale(contentScale_, pixelsPerPoint);
}

Size Director::getVisibleSize() const {
    if (!view_) return designSize_;
    Size frame = view_->getFrameSize();
    if (frame.width <= 0.0f || frame.height <= 0.0f) return designSize_;
    return Size(designSize_.width, designSize_.width * frame.height / frame.width);
}

float Director::getPointToPixelScale() const {
    if (!view_ || view_->getFrameSize().width <= 0.0f) return contentScale_;
    return view_->getFrameSize().width / designSize_.width;
}

// [SECTION] Scenes and the frame loop

void Director::runWithScene(Scene* scene) { replaceScene(scene); }

void Director::replaceScene(Scene* scene) {
    if (scene == runningScene_) return;
    if (scene) scene->retain();
    if (runningScene_) {
        runningScene_->cleanup();
        runningScene_->release();
    }
    runningScene_ = scene;
}

void Director::stepFrames(int count) {
    for (int i = 0; i < count; ++i) stepFrame();
}

void Director::mainLoop(double dt) {
    if (!animating_) return;
    ++frameCount_;
    totalTime_ += dt;

    stage("input");
    EventDispatcher::shared().dispatchQueued(runningScene_);

    stage("actions");
    ActionManager::shared().update(dt);

    stage("update");
    Scheduler::shared().update(static_cast<float>(dt));

    if (renderTarget_ && renderTarget_->wantsFrame()) {
        stage("draw");
        renderTarget_->drawFrame(buildDrawList());
    }

    stage("capture");
    if (renderTarget_) renderTarget_->finishPendingCaptures();
    auto failed = std::move(failedCaptures_);
    failedCaptures_.clear();
    for (auto& callback : failed) callback(false, "");

    stage("drain");
    AutoreleasePool::shared().drain();
}

// [SECTION] Drawing and capture

const DrawList& Director::buildDrawList() {
    // The output may have changed size since the last frame (a window moved to another screen).
    pushOutputScale();
    drawList_.clear();
    if (runningScene_) runningScene_->visit(drawList_, VisitState{});
    return drawList_;
}

void Director::captureScreen(const std::string& path, RenderTarget::CaptureCallback callback) {
    if (renderTarget_) {
        renderTarget_->requestCapture(path, std::move(callback));
    } else if (callback) {
        failedCaptures_.push_back(
            [path, cb = std::move(callback)](bool, const std::string&) { cb(false, path); });
    }
}

void Director::reset() {
    replaceScene(nullptr);
    ActionManager::shared().removeAllActions();
    Scheduler::shared().unscheduleAll();
    EventDispatcher::shared().removeAllListeners();
    AutoreleasePool::shared().drain();
    setView(nullptr);
    animating_ = true;
    frameCount_ = 0;
    totalTime_ = 0.0;
    failedCaptures_.clear();
    stageObserver_ = nullptr;
}

}  // namespace engine
