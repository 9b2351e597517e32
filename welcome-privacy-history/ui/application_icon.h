#pragma once

#include <QRectF>

class QPainter;

namespace mirl::ApplicationIcon {

// The application's icon filling the box: the window icon when the
// application has one, else its own rounded play mark.
void paint(QPainter& painter, const QRectF& box);

}  // namespace mirl::ApplicationIcon
