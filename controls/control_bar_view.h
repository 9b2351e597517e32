#pragma once

#include <QFrame>
#include <functional>

#include "controls/control_bar_drag.h"

namespace mirl {

// The floating control bar of the legacy on-screen controls: a translucent,
// rounded panel the user drags anywhere in the window's content, snapping to
// the horizontal centre while "controlBarStickToCenter" is on. When a drag
// ends its place is stored as "controlBarPositionHorizontal" (the centre,
// from the leading edge) and "controlBarPositionVertical" (the bottom), as
// fractions of the content, from which placeFromPreferences() puts it back.
class ControlBarView : public QFrame {
  public:
    explicit ControlBarView(QWidget* parent = nullptr);

    // The window ignores its own mouse handling while this is true.
    bool isDragging() const { return drag_.isDragging(); }
    // Places the bar in its parent from the stored fractions (after the
    // window was resized).
    void placeFromPreferences();
    // How often the bar snapped into the centre (the tick a trackpad plays).
    int alignmentTicks() const { return alignmentTicks_; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    ControlBarDrag::Size contentSize() const;
    ControlBarDrag::Size barSize() const;
    // Pointer and origin in the parent's lower-left coordinates.
    ControlBarDrag::Point pointerOf(QMouseEvent* event) const;
    void moveToOrigin(ControlBarDrag::Point origin);

    ControlBarDrag drag_;
    int alignmentTicks_ = 0;
};

}  // namespace mirl
