#include "platform/system/x_screen_saver_hold.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace mirl::platform::system {

namespace {

// Xlib's default ends the process when a connection breaks; a screen
// saver hold is not worth that, and the toolkit reports a lost display
// itself.
void keepRunningOnLostServer(Display*, void*) {}

// Suspend came with version 1.1 of the extension.
bool canSuspend(Display* display) {
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    return XScreenSaverQueryExtension(display, &eventBase, &errorBase) &&
           XScreenSaverQueryVersion(display, &major, &minor) &&
           (major > 1 || (major == 1 && minor >= 1));
}

// Half the server's timeout, read anew each time since the user may change
// it while the hold lasts; a disabled saver is looked at twice a minute.
std::chrono::milliseconds resetPeriod(Display* display) {
    int timeout = 0;
    int interval = 0;
    int preferBlanking = 0;
    int allowExposures = 0;
    XGetScreenSaver(display, &timeout, &interval, &preferBlanking, &allowExposures);
    if (timeout <= 0) return std::chrono::seconds(30);
    return std::max<std::chrono::milliseconds>(std::chrono::seconds(timeout) / 2,
                                               std::chrono::milliseconds(500));
}

}  // namespace

class XScreenSaverHold::State {
  public:
    State(Display* display, Means means) : display_(display), means_(means) {
        if (means_ == Means::suspend) {
            XScreenSaverSuspend(display_, True);
            XFlush(display_);
        } else {
            // The worker owns the connection from here on.
            worker_ = std::thread([this] { resetUntilStopped(); });
        }
    }

    ~State() {
        if (worker_.joinable()) {
            {
                std::lock_guard lock(mutex_);
                stopped_ = true;
            }
            wake_.notify_all();
            worker_.join();
        } else {
            XScreenSaverSuspend(display_, False);
        }
        XCloseDisplay(display_);
    }

    State(const State&) = delete;
    State& operator=(const State&) = delete;

    Means means() const { return means_; }

  private:
    void resetUntilStopped() {
        std::unique_lock lock(mutex_);
        while (!stopped_) {
            XResetScreenSaver(display_);
            XFlush(display_);
            const auto period = resetPeriod(display_);
            wake_.wait_for(lock, period, [this] { return stopped_; });
        }
    }

    Display* display_;
    Means means_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    std::thread worker_;
};

std::unique_ptr<XScreenSaverHold> XScreenSaverHold::start(
    const std::optional<std::string>& displayName) {
    Display* display = XOpenDisplay(displayName ? displayName->c_str() : nullptr);
    if (display == nullptr) return nullptr;
    XSetIOErrorExitHandler(display, keepRunningOnLostServer, nullptr);
    const Means means = canSuspend(display) ? Means::suspend : Means::periodicReset;
    return std::unique_ptr<XScreenSaverHold>(
        new XScreenSaverHold(std::make_unique<State>(display, means)));
}

XScreenSaverHold::XScreenSaverHold(std::unique_ptr<State> state) : state_(std::move(state)) {}

XScreenSaverHold::~XScreenSaverHold() = default;

XScreenSaverHold::Means XScreenSaverHold::means() const { return state_->means(); }

}  // namespace mirl::platform::system
