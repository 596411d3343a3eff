#include "engine/scene/Director.h"

#include "engine/scene/actions/ActionManager.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/NotificationCenter.h"
#include "engine/scene/input/EventDispatcher.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Application.h"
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
    fixVisibleSize();
    pushOutputScale();
}

void Director::setDesignResolutionSize(float width, float height, ResolutionPolicy) {
    designSize_ = Size(width, height);
    fixVisibleSize();
    pushOutputScale();
}

void Director::fixVisibleSize() {
    visibleSize_ = view_ ? ScreenFit::visibleSizeFor(view_->getFrameSize(), designSize_) : designSize_;
}

void Director::outputResized() {
    const Size before = visibleSize_;
    fixVisibleSize();
    pushOutputScale();
    if (visibleSize_ == before) return;
    if (runningScene_) runningScene_->setContentSize(visibleSize_);
    if (overlay_) overlay_->setContentSize(visibleSize_);
    NotificationCenter::shared().postNotification(kVisibleSizeChanged);
    // Under an overlay the game's frames are stopped: what shows of it is its picture as it is
    // laid out now.
    if (overlay_) {
        gamePicture_.clear();
        visitGame(gamePicture_);
    }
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
        const ScreenFit fit = getScreenFit();
        pixelsPerPoint = renderTarget_->outputPixelWidth() > 0 ? fit.pixelsPerPoint : 1.0f;
        if (renderTarget_->pixelsPerPoint() != pixelsPerPoint)
            renderTarget_->setPixelsPerPoint(pixelsPerPoint);
        // A target that decides for itself has the last word.
        pixelsPerPoint = renderTarget_->pixelsPerPoint();
        const Rect picture = fit.pictureInPixels();
        renderTarget_->setOutputOffset(Vec2(fit.origin.x, fit.frame.height - picture.getMaxY()));
    }
    TextureCache& cache = TextureCache::shared();
    if (cache.getContentScale() != contentScale_ || cache.getPixelsPerPoint() != pixelsPerPoint)
        cache.setOutputScale(contentScale_, pixelsPerPoint);
}

Size Director::getVisibleSize() const { return visibleSize_; }

ScreenFit Director::getScreenFit() const {
    Size frame = view_ ? view_->getFrameSize() : Size();
    if (renderTarget_ && renderTarget_->outputPixelWidth() > 0 && renderTarget_->outputPixelHeight() > 0)
        frame = Size(static_cast<float>(renderTarget_->outputPixelWidth()),
                     static_cast<float>(renderTarget_->outputPixelHeight()));
    return ScreenFit::place(frame, visibleSize_);
}

float Director::getPointToPixelScale() const {
    if (!view_ || view_->getFrameSize().width <= 0.0f) return contentScale_;
    return getScreenFit().pixelsPerPoint;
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
    if (overlayChangePending_) applyOverlayChange();
    if (overlay_) {
        overlayFrame(dt);
        return;
    }
    if (!animating_) return;
    ++frameCount_;
    totalTime_ += dt;

    stage("input");
    EventDispatcher::shared().dispatchQueued(runningScene_);

    stage("actions");
    ActionManager::shared().update(dt);

    stage("update");
    Scheduler::shared().update(static_cast<float>(dt));
    stepNotice(dt);

    finishFrame();
}

// The end of every frame, the game's or an overlay's: draw, finish the captures, drain the pool.
void Director::finishFrame() {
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

// [SECTION] Overlays

void Director::showOverlay(Scene* overlay) {
    if (overlay) overlay->retain();
    if (pendingOverlay_) pendingOverlay_->release();
    pendingOverlay_ = overlay;
    overlayChangePending_ = true;
}

void Director::closeOverlay() { showOverlay(nullptr); }

Scene* Director::getOverlay() const { return overlayChangePending_ ? pendingOverlay_ : overlay_; }

void Director::applyOverlayChange() {
    overlayChangePending_ = false;
    Scene* next = pendingOverlay_;
    pendingOverlay_ = nullptr;
    Application* app = Application::getInstance();
    if (next && !overlay_) {
        // The game as its last frame left it: nothing of it moves until the overlay goes.
        gamePicture_.clear();
        visitGame(gamePicture_);
        // A finger down on the game will not see its release there.
        EventDispatcher::shared().cancelActiveTouches();
        if (app) app->applicationDidEnterBackground();
    }
    if (overlay_) {
        EventDispatcher::shared().cancelActiveTouches();
        overlay_->cleanup();
        overlay_->release();
    }
    overlay_ = next;
    if (!overlay_) {
        gamePicture_.clear();
        if (app) app->applicationWillEnterForeground();
    }
}

void Director::overlayFrame(double dt) {
    // The program's frames go on (for its own count), the game's do not.
    ++frameCount_;
    RefPtr<Scene> keep(overlay_);
    stage("input");
    EventDispatcher::shared().dispatchQueued(overlay_);
    // The game's scheduler is stopped; the overlay's own update is its one per-frame step.
    stage("update");
    overlay_->update(static_cast<float>(dt));
    stepNotice(dt);
    finishFrame();
}

void Director::showNotice(Node* notice, float seconds) {
    if (notice) notice->retain();
    if (notice_) notice_->release();
    notice_ = notice;
    noticeLeft_ = seconds;
    if (notice_) notice_->setOpacity(255);
}

void Director::stepNotice(double dt) {
    if (!notice_) return;
    noticeLeft_ -= static_cast<float>(dt);
    constexpr float kFade = 0.4f;
    if (noticeLeft_ <= 0.0f) {
        notice_->release();
        notice_ = nullptr;
        return;
    }
    if (noticeLeft_ < kFade) notice_->setOpacity(static_cast<uint8_t>(255.0f * noticeLeft_ / kFade));
}

// [SECTION] Drawing and capture

const DrawList& Director::buildDrawList() {
    // The output may have changed size since the last frame (a window moved to another screen).
    pushOutputScale();
    drawList_.clear();
    addBands(drawList_);
    if (overlay_) {
        // The game's last picture (its clip rectangles first: the bands have none), the overlay on it.
        drawList_.clips = gamePicture_.clips;
        drawList_.quads.insert(drawList_.quads.end(), gamePicture_.quads.begin(), gamePicture_.quads.end());
        overlay_->visit(drawList_, VisitState{});
    } else {
        visitGame(drawList_);
    }
    if (notice_) notice_->visit(drawList_, VisitState{});
    return drawList_;
}

void Director::visitGame(DrawList& list) {
    if (!runningScene_) return;
    // As on a phone's screen, nothing of the game shows beyond its picture (confetti falling off
    // the side stays out of the bands).
    const bool clip = renderTarget_ && getScreenFit().hasBands();
    if (clip) list.pushClip(Rect(Vec2(), visibleSize_));
    runningScene_->visit(list, VisitState{});
    if (clip) list.popClip();
}

void Director::addBands(DrawList& list) const {
    if (!renderTarget_) return;
    const ScreenFit fit = getScreenFit();
    if (!fit.hasBands()) return;
    const Rect out = fit.outputInPoints();
    const float w = visibleSize_.width, h = visibleSize_.height;
    auto band = [&list](float x0, float y0, float x1, float y1, Color4B bottom, Color4B top) {
        if (x1 <= x0 || y1 <= y0) return;
        DrawQuad& q = list.addQuad();
        q.corners[0] = Vec2(x0, y0);
        q.corners[1] = Vec2(x1, y0);
        q.corners[2] = Vec2(x1, y1);
        q.corners[3] = Vec2(x0, y1);
        q.colors[0] = q.colors[1] = bottom;
        q.colors[2] = q.colors[3] = top;
    };
    // Beside the picture: its background's blend; above and below it, that blend's end colours.
    // A pixel of overlap hides the seams a fractional edge would leave.
    const float seam = 1.0f / (fit.pixelsPerPoint > 0.0f ? fit.pixelsPerPoint : 1.0f);
    band(out.getMinX(), 0.0f, seam, h, bandBottom_, bandTop_);
    band(w - seam, 0.0f, out.getMaxX(), h, bandBottom_, bandTop_);
    band(out.getMinX(), out.getMinY(), out.getMaxX(), seam, bandBottom_, bandBottom_);
    band(out.getMinX(), h - seam, out.getMaxX(), out.getMaxY(), bandTop_, bandTop_);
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
    if (overlay_) {
        overlay_->cleanup();
        overlay_->release();
    }
    if (pendingOverlay_) pendingOverlay_->release();
    overlay_ = pendingOverlay_ = nullptr;
    overlayChangePending_ = false;
    gamePicture_.clear();
    if (notice_) notice_->release();
    notice_ = nullptr;
    replaceScene(nullptr);
    ActionManager::shared().removeAllActions();
    Scheduler::shared().unscheduleAll();
    EventDispatcher::shared().removeAllListeners();
    AutoreleasePool::shared().drain();
    // The next run sets its own design; a picture laid out for this one must not shape it.
    designSize_ = Size(320.0f, 480.0f);
    setView(nullptr);
    animating_ = true;
    frameCount_ = 0;
    totalTime_ = 0.0;
    failedCaptures_.clear();
    stageObserver_ = nullptr;
}

}  // namespace engine
