#pragma once
// The top-level widget of a player window. It hands every key, mouse,
// wheel, move, resize, state and close event to its delegate, the window
// controller, which decides what they mean. Pointer moves are taken from
// the native window before Qt hands them to the child under the pointer:
// the video and the layers over it do not track the mouse, so Qt would drop
// plain moves and the faded controls would stay hidden.

#include <QPointer>
#include <QWidget>

class QNativeGestureEvent;
class QWindow;

namespace mirl {

class MainWindow final : public QWidget {
  public:
    class Delegate {
      public:
        virtual ~Delegate() = default;
        // True when the key was taken.
        virtual bool keyDown(QKeyEvent& event) = 0;
        virtual void mouseDown(QMouseEvent& event) = 0;
        virtual void mouseDragged(QMouseEvent& event) = 0;
        virtual void mouseUp(QMouseEvent& event, int clickCount) = 0;
        // Every move over the window, a button held or not; drags also
        // reach mouseDragged.
        virtual void mouseMoved(QMouseEvent& event) = 0;
        virtual void mouseEntered() = 0;
        virtual void mouseExited() = 0;
        virtual void scrollWheel(QWheelEvent& event) = 0;
        virtual void windowDidResize() = 0;
        virtual void windowDidMove() = 0;
        virtual void windowStateChanged(Qt::WindowStates oldState) = 0;
        // A trackpad pinch: begin, zoom steps, end.
        virtual void magnify(QNativeGestureEvent& event) = 0;
        virtual void windowActivationChanged(bool active) = 0;
        virtual void windowDidChangeScreen() = 0;
        // The user closed the window.
        virtual void windowWillClose() = 0;
    };

    explicit MainWindow(Delegate& delegate);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void watchWindowHandle();

    Delegate& delegate_;
    // A double click's second press; its release counts 2.
    bool secondPress_ = false;
    // The native window whose moves and screen changes are watched; Qt may
    // make a new one when the window's flags change.
    QPointer<QWindow> watchedHandle_;
};

}  // namespace mirl
