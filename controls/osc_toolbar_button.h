#pragma once

#include <QPixmap>
#include <QRectF>
#include <optional>

#include "preferences/preference_options.h"

class QAbstractButton;

namespace mirl {

// The look and size of a button of the legacy controls' toolbar (settings,
// full screen, subtitle track), shared by the player window's toolbar and
// the settings window's toolbar editor, and the picture shown while such a
// button is dragged in the editor.
class OSCToolbarButton {
  public:
    OSCToolbarButton() = delete;

    // 24 × 24 points, or 20 × 24 when more than four buttons share the
    // toolbar; the button's tag is the button type's raw value.
    static void setStyle(QAbstractButton& button, preference::ToolBarButton type,
                         bool reducedWidth);

    struct DragItem {
        // The image centred in a 24 × 24 button.
        QRectF frame;
        QPixmap image;
    };
    // None when the button shows no image.
    static std::optional<DragItem> buildDragItem(const QAbstractButton& button,
                                                 preference::ToolBarButton type);

    // The tag setStyle gave the button.
    static int tag(const QAbstractButton& button);
};

}  // namespace mirl
