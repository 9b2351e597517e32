/*
 * Finds icons by candidate names and makes turned or resized copies of images. The transforms
 * leave their input as it is and hand it back when there is nothing to do, while the corner
 * rounding acts on a live widget.
 */
#include "foundation/ui/image_extensions.h"

#include <QBitmap>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>

#include "foundation/logger.h"

namespace mirl::ImageExtensions {

std::optional<QIcon> findSFSymbol(const std::vector<std::string>& names) {
    for (const auto& name : names) {
        QIcon icon = QIcon::fromTheme(QString::fromStdString(name));
        if (!icon.isNull()) return icon;
    }
    // Resources are tried only after the theme has failed for all names, so a later name in the
    // theme wins over an earlier one in the resources.
    for (const auto& name : names) {
        QString resource = ":/images/" + QString::fromStdString(name);
        if (QFile::exists(resource)) return QIcon(resource);
    }
    return std::nullopt;
}

QImage rotate(const QImage& image, int degrees) {
    // In C++ % keeps the sign, so -90 becomes (-90 + 360) % 360 = 270.
    int d = ((degrees % 360) + 360) % 360;
    if (d == 0 || d % 90 != 0) return image;
    QTransform turn;
    turn.rotate(d);
    return image.transformed(turn);
}

QImage resized(const QImage& image, int newWidth, int newHeight, double cornerRadius) {
    if (newWidth == image.width() && newHeight == image.height()) return image;
    if (newWidth < 1 || newHeight < 1) {
        Logger::fatal("NSImage.resized: invalid width (" + std::to_string(newWidth) +
                      ") or height (" + std::to_string(newHeight) +
                      ") - both must be greater than 0");
    }
    QImage bitmap(newWidth, newHeight, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull()) {
        Logger::fatal("DrawImageInBitmapImageContext: Failed to create NSBitmapImageRep!");
    }
    // A new QImage's pixels are uninitialised, and the clipped corners are never painted.
    bitmap.fill(Qt::transparent);
    QPainter painter(&bitmap);
    painter.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
    if (cornerRadius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, newWidth, newHeight), cornerRadius, cornerRadius);
        painter.setClipPath(clip);
    }
    painter.drawImage(QRectF(0, 0, newWidth, newHeight), image);
    return bitmap;
}

void roundCorners(QWidget* view, double withRadius) {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(view->rect()), withRadius, withRadius);
    // The mask fits the widget's present size, so a later resize needs another call.
    view->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

}  // namespace mirl::ImageExtensions
