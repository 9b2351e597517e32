/*
 * Gives toolbar buttons their shared look and builds the picture shown while one is dragged.
 * setStyle records the button type as a property that tag reads back; buildDragItem takes the size
 * from the button's current icon but draws the image afresh from the type.
 */
#include "controls/osc_toolbar_button.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPalette>

#include "foundation/logger.h"
#include "preferences/ui/tool_bar_button_images.h"

namespace mirl {

void OSCToolbarButton::setStyle(QAbstractButton& button, preference::ToolBarButton type,
                                bool reducedWidth) {
    button.setIcon(preference::image(type));
    button.setProperty("tag", static_cast<int>(type));
    button.setFocusPolicy(Qt::NoFocus);
    button.setToolTip(QString::fromStdString(preference::localizedDescription(type)));
    button.setFixedSize(reducedWidth ? 20 : 24, 24);
    button.setIconSize(QSize(16, 16));
}

// A button that setStyle has not touched has no such property and reads as 0.
int OSCToolbarButton::tag(const QAbstractButton& button) { return button.property("tag").toInt(); }

std::optional<OSCToolbarButton::DragItem> OSCToolbarButton::buildDragItem(
    const QAbstractButton& button, preference::ToolBarButton type) {
    const QIcon icon = button.icon();
    const auto sizes = icon.availableSizes();
    // This test must come before sizes.first(), which needs a list with at least one entry.
    if (icon.isNull() || sizes.isEmpty()) return std::nullopt;
    const QSizeF size = sizes.first();
    // A 16 × 16 image lands at (4, 4). One wider than 24 gets a negative x, so it overhangs the
    // button equally on both sides.
    const QRectF frame((24 - size.width()) / 2, (24 - size.height()) / 2, size.width(),
                       size.height());
    Logger::log([&] {
        return "Dragging from AvailableItemsView: (" + std::to_string(frame.x()) + ", " +
               std::to_string(frame.y()) + ", " + std::to_string(frame.width()) + ", " +
               std::to_string(frame.height()) + ") (imageSize: " + std::to_string(size.width()) +
               " x " + std::to_string(size.height()) + ")";
    });
    // The symbol in the text colour, as the editor shows it.
    QPixmap image = preference::image(type).pixmap(size.toSize());
    QPainter painter(&image);
    // SourceIn keeps the alpha already in the pixmap and replaces its colour, so the fill tints
    // the symbol's shape and leaves transparent pixels transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), button.palette().color(QPalette::ButtonText));
    return DragItem{frame, image};
}

}  // namespace mirl
