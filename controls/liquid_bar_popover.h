#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

namespace mirl {

// The one panel the control bar shows at a time (speed, volume), above the
// button that opened it. It closes when the user clicks elsewhere; a second
// click on the same button closes it without opening it again.
class LiquidBarPopover {
  public:
    static LiquidBarPopover& shared();

    // Closes the panel when it is shown from this very anchor; otherwise
    // closes any panel and shows the content above the anchor.
    void toggle(QWidget* anchor, const std::function<QWidget*()>& content);
    void close();

    bool isShown() const { return popup_ && popup_->isVisible(); }
    QWidget* anchor() const { return anchor_; }
    QWidget* popup() const { return popup_; }

  private:
    QPointer<QWidget> popup_;
    QPointer<QWidget> anchor_;
};

}  // namespace mirl
