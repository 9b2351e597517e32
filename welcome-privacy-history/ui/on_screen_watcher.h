#pragma once

// Tells whether a top-level window can be seen: shown, not minimized, and
// not taken off the screen by the window system (on X11 a minimized window,
// or one on another desktop, is unmapped and gets no exposes). The welcome
// window holds its endless animations while it cannot be seen. Main thread
// only.

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;
class QWindow;

namespace mirl {

class OnScreenWatcher final : public QObject {
  public:
    // `changed` is told each change; until the window is first shown it
    // counts as on screen, so that nothing waits for a first report. Goes
    // before its window does.
    OnScreenWatcher(QWidget& window, std::function<void(bool onScreen)> changed);

    bool onScreen() const { return onScreen_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void watchHandle();
    void report();

    QWidget& window_;
    QPointer<QWindow> handle_;
    std::function<void(bool)> changed_;
    bool shown_ = true;
    bool exposed_ = true;
    bool onScreen_ = true;
};

}  // namespace mirl
