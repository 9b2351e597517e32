#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <optional>
#include <string>
#include <vector>

class QWidget;

// Images by candidate names, and small image transforms. Main thread only.
namespace mirl::ImageExtensions {

// The first name the icon theme knows, else the first of the list that is
// an image of the application's resources (":/images/<name>"); none when
// neither matches.
std::optional<QIcon> findSFSymbol(const std::vector<std::string>& names);
// The same, stopping the program with "Could not find SF Symbol: " and the
// list when nothing matches (the names are fixed in the program).
QIcon findSFSymbolOrStop(const std::vector<std::string>& names);

// Turned clockwise by whole degrees; 0 and angles that are not multiples
// of 90 give the image itself.
QImage rotate(const QImage& image, int degrees);
// A symbol image filled with the colour where it is opaque.
QImage tinted(const QImage& image, const QColor& color);
// Redrawn at the pixel size with high quality, clipped to rounded corners
// when the radius is above 0; the image itself at its own size. A size
// below 1 stops the program.
QImage resized(const QImage& image, int newWidth, int newHeight, double cornerRadius);
// A 2r by 2r rounded-rectangle mask, black on transparent.
QImage maskImage(double cornerRadius);
// Rounds the widget's corners by masking it.
void roundCorners(QWidget* view, double withRadius);

}  // namespace mirl::ImageExtensions
