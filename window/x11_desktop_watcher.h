#pragma once
// Tells when the user switches to another desktop, from the window
// manager's _NET_CURRENT_DESKTOP on the X11 root window, and when the
// manager says how large a frame it draws around a window (its
// _NET_FRAME_EXTENTS). Elsewhere (the offscreen platform of the tests
// included) it never fires. Main thread only.

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <functional>

namespace mirl {

class X11DesktopWatcher final : public QAbstractNativeEventFilter {
  public:
    // `frameExtentsChanged` gets the X11 id of the window.
    X11DesktopWatcher(std::function<void()> desktopChanged,
                      std::function<void(std::uint32_t window)> frameExtentsChanged);
    ~X11DesktopWatcher() override;
    X11DesktopWatcher(const X11DesktopWatcher&) = delete;
    X11DesktopWatcher& operator=(const X11DesktopWatcher&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    std::function<void()> desktopChanged_;
    std::function<void(std::uint32_t)> frameExtentsChanged_;
    std::uint32_t root_ = 0;
    std::uint32_t currentDesktopAtom_ = 0;
    std::uint32_t frameExtentsAtom_ = 0;
};

}  // namespace mirl
