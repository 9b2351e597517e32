#pragma once

// Tells when the X server finds one window fully covered by others, from
// its VisibilityNotify events (which Qt does not ask for: this adds them to
// the window's event mask). With a compositing window manager windows are
// drawn off screen and never count as covered; off X11 (the offscreen
// platform of the tests included) it never fires. Main thread only.

#include <QAbstractNativeEventFilter>
#include <QWindow>
#include <cstdint>
#include <functional>

namespace mirl {

class X11VisibilityWatcher final : public QAbstractNativeEventFilter {
  public:
    X11VisibilityWatcher(WId window, std::function<void(bool fullyObscured)> changed);
    ~X11VisibilityWatcher() override;
    X11VisibilityWatcher(const X11VisibilityWatcher&) = delete;
    X11VisibilityWatcher& operator=(const X11VisibilityWatcher&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    std::function<void(bool)> changed_;
    std::uint32_t window_ = 0;
};

}  // namespace mirl
