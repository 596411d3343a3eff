#pragma once

namespace engine {

// Bits the rendering surface is created with.
struct ContextAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

// The game's application object. The platform creates it before anything else, tells it the size
// of the window it is about to open, asks it for the context attributes, then calls the launch
// hook once and the background/foreground hooks as the window or app loses and regains the
// foreground.
class Application {
  public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
    virtual void initContextAttributes() {}
    // Before the window is made, with the pixel size asked for: work that needs no window (such
    // as decoding pictures) can start here and run while the window and its GPU context are made.
    virtual void applicationWillOpenWindow(int pixelWidth, int pixelHeight) {
        (void)pixelWidth;
        (void)pixelHeight;
    }

    void setContextAttributes(const ContextAttributes& attributes) { attributes_ = attributes; }
    const ContextAttributes& getContextAttributes() const { return attributes_; }

    // The running application object, or null.
    static Application* getInstance();

  private:
    ContextAttributes attributes_;
};

}  // namespace engine
