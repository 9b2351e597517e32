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

// Turned clockwise by whole degrees; 0 and angles that are not multiples
// of 90 give the image itself.
QImage rotate(const QImage& image, int degrees);
// Redrawn at the pixel size with high quality, clipped to rounded corners
// when the radius is above 0; the image itself at its own size. A size
// below 1 stops the program.
QImage resized(const QImage& image, int newWidth, int newHeight, double cornerRadius);
// Rounds the widget's corners by masking it.
void roundCorners(QWidget* view, double withRadius);

}  // namespace mirl::ImageExtensions
