#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <string_view>

class QPainter;

namespace mirl::BarSymbolPainter {

// Draws the symbol of that name ("play.fill", "gobackward.10", …) centred
// in the box at the point size, in the colour. The names follow the system
// symbol names the control bar's model and the welcome and privacy windows
// hand out; an unknown name draws a small dot so a missing picture is
// visible rather than blank.
void paint(QPainter& painter, const QRectF& box, std::string_view name, double pointSize,
           const QColor& color, bool bold = false);

// The symbol as a pixmap of side `side` pixels, for menus and image views.
QPixmap pixmap(std::string_view name, int side, const QColor& color);

// True for the names drawn with a picture of their own.
bool isKnown(std::string_view name);

}  // namespace mirl::BarSymbolPainter
