/*
 * Turns Qt's events for the top-level window into calls on the delegate. Most handlers pass the
 * event straight on, after the base class where Qt has work of its own to do. Two pieces of state
 * are kept between events: whether the current press is the second of a double click, and which
 * native window is being watched. That watch is renewed when the window is shown or its native id
 * changes.
 */
#include "window/main_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>
#include <QWindow>

namespace mirl {

MainWindow::MainWindow(Delegate& delegate) : delegate_(delegate) {
    setFocusPolicy(Qt::StrongFocus);
    // Closing only hides the widget, so its owner can show it again and must delete it itself.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // A key nobody took goes to the base class, which lets Qt pass it further.
    if (!delegate_.keyDown(*event)) QWidget::keyPressEvent(event);
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
    secondPress_ = false;
    delegate_.mouseDown(*event);
}

void MainWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends this in place of the second press, so it must count as a mouse down too. A double
    // click thus gives mouseUp with 1, then with 2.
    secondPress_ = true;
    delegate_.mouseDown(*event);
}

// Plain moves come through the native window only.
void MainWindow::mouseMoveEvent(QMouseEvent* event) {
    // A drag with another button held reaches the delegate as a plain move only.
    if (event->buttons() & Qt::LeftButton) delegate_.mouseDragged(*event);
}

void MainWindow::mouseReleaseEvent(QMouseEvent* event) {
    delegate_.mouseUp(*event, secondPress_ ? 2 : 1);
    secondPress_ = false;
}

void MainWindow::enterEvent(QEnterEvent*) { delegate_.mouseEntered(); }

void MainWindow::leaveEvent(QEvent*) { delegate_.mouseExited(); }

void MainWindow::wheelEvent(QWheelEvent* event) { delegate_.scrollWheel(*event); }

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    delegate_.windowDidResize();
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    delegate_.windowDidMove();
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        // The event carries the old state because the widget already has the new one.
        delegate_.windowStateChanged(static_cast<QWindowStateChangeEvent*>(event)->oldState());
    } else if (event->type() == QEvent::ActivationChange) {
        delegate_.windowActivationChanged(isActiveWindow());
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Qt hides the window after this handler returns, so the delegate is told while it is still
    // there.
    event->accept();
    delegate_.windowWillClose();
}

bool MainWindow::event(QEvent* event) {
    // The event is not used up here; the base class still gets it below.
    if (event->type() == QEvent::WinIdChange) watchWindowHandle();
    if (event->type() != QEvent::NativeGesture) return QWidget::event(event);
    delegate_.magnify(*static_cast<QNativeGestureEvent*>(event));
    return true;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // A native window that has since been replaced may still have this filter, so its moves are
    // left out.
    if (watched == watchedHandle_ && event->type() == QEvent::MouseMove) {
        delegate_.mouseMoved(*static_cast<QMouseEvent*>(event));
    }
    // The move is not swallowed, so Qt still delivers it and a left drag also reaches
    // mouseMoveEvent.
    return QWidget::eventFilter(watched, event);
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    watchWindowHandle();
}

void MainWindow::watchWindowHandle() {
    QWindow* handle = windowHandle();
    // Both callers may come with the same native window. Connecting twice would report each screen
    // change twice.
    if (!handle || handle == watchedHandle_) return;
    watchedHandle_ = handle;
    handle->installEventFilter(this);
    connect(handle, &QWindow::screenChanged, this, [this] { delegate_.windowDidChangeScreen(); });
}

}  // namespace mirl
