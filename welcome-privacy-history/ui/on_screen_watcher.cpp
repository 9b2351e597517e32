#include "welcome-privacy-history/ui/on_screen_watcher.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include "welcome-privacy-history/ui/x11_visibility_watcher.h"

namespace mirl {

OnScreenWatcher::OnScreenWatcher(QWidget& window, std::function<void(bool onScreen)> changed)
    : window_(window), changed_(std::move(changed)) {
    window_.installEventFilter(this);
    watchHandle();
}

OnScreenWatcher::~OnScreenWatcher() = default;

// The native window comes and goes with the widget's: its exposes are what
// the window system says of it.
void OnScreenWatcher::watchHandle() {
    QWindow* handle = window_.windowHandle();
    if (handle != handle_) {
        if (handle_) handle_->removeEventFilter(this);
        handle_ = handle;
        if (handle_) handle_->installEventFilter(this);
    }
    const WId id = window_.internalWinId();
    if (id == x11Window_) return;
    x11Window_ = id;
    obscured_ = false;
    x11_ = std::make_unique<X11VisibilityWatcher>(id, [this](bool fullyObscured) {
        obscured_ = fullyObscured;
        report();
    });
}

bool OnScreenWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        switch (event->type()) {
            case QEvent::Show:
                watchHandle();
                shown_ = true;
                // Being mapped; a window system that keeps it off screen
                // says so with an expose that shows nothing.
                exposed_ = true;
                report();
                break;
            case QEvent::Hide:
                shown_ = false;
                report();
                break;
            case QEvent::WindowStateChange:
                report();
                break;
            case QEvent::WinIdChange:
                watchHandle();
                break;
            default:
                break;
        }
    } else if (watched == handle_ && event->type() == QEvent::Expose) {
        exposed_ = handle_->isExposed();
        // Something of it came into view, whatever was said of it before.
        if (exposed_) obscured_ = false;
        report();
    }
    return false;
}

void OnScreenWatcher::report() {
    const bool onScreen = shown_ && exposed_ && !obscured_ && !window_.isMinimized();
    if (onScreen == onScreen_) return;
    onScreen_ = onScreen;
    if (changed_) changed_(onScreen);
}

}  // namespace mirl
