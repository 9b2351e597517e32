#pragma once

// Tells whether a top-level window can be seen: shown, not minimized, not
// taken off the screen by the window system (on X11 a minimized window, or
// one on another desktop, is unmapped and gets no exposes) and, on X11
// without a compositor, not fully covered by other windows. The welcome
// window holds its endless animations while it cannot be seen. Main thread
// only.

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>

class QWidget;
class QWindow;

namespace mirl {

class X11VisibilityWatcher;

class OnScreenWatcher final : public QObject {
  public:
    // `changed` is told each change; until the window is first shown it
    // counts as on screen, so that nothing waits for a first report. Goes
    // before its window does.
    OnScreenWatcher(QWidget& window, std::function<void(bool onScreen)> changed);
    ~OnScreenWatcher() override;

    bool onScreen() const { return onScreen_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void watchHandle();
    void report();

    QWidget& window_;
    QPointer<QWindow> handle_;
    std::unique_ptr<X11VisibilityWatcher> x11_;
    std::uintptr_t x11Window_ = 0;
    std::function<void(bool)> changed_;
    bool shown_ = true;
    bool exposed_ = true;
    bool obscured_ = false;
    bool onScreen_ = true;
};

}  // namespace mirl
