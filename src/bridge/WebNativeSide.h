#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "bridge/DesktopNativeSide.h"
#include "bridge/MessageReceiver.h"

namespace numora {

// The browser page's stand-in for the phone's Java side. Every message goes to the browser's
// console, and to the host page's hook when it set one (window.numoraNative.receive(json, reply));
// the hook answers through the bridge's native entry point, never from inside the send. A page
// without a hook answers the three questions as the desktop does, so the game runs on a bare page.
class WebNativeSide : public MessageReceiver {
  public:
    // How the page is reached: the browser build fills these with JavaScript calls, tests with fakes.
    struct Page {
        // One line on the browser's console.
        std::function<void(const std::string& line)> console;
        // Hands the message to the host page's hook; false when the page has none.
        std::function<bool(const std::string& json)> hook;
    };

    // What each console line starts with, so a host can pick the messages out of the log.
    static constexpr const char* kConsolePrefix = "numora native <- ";

    explicit WebNativeSide(Page page);

    void receive(const std::string& json) override;

    // Delivers the answers queued for messages no hook took (see DesktopNativeSide::pump). The
    // frame loop calls it once a frame.
    std::size_t pump() { return fallback_.pump(); }
    std::size_t pendingReplies() const { return fallback_.pendingReplies(); }
    // The desktop's answers, used for the messages no hook took (the page sets its own share and
    // link opener on it; its leaderboard is drawn over the game as on the desktop).
    DesktopNativeSide& fallback() { return fallback_; }

  private:
    Page page_;
    DesktopNativeSide fallback_;
};

}  // namespace numora
