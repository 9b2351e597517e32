/*
 * Builds a black framed panel around one label and replaces that label's pixmap for each new
 * image; the panel starts hidden, and setting an image does not show it.
 */
#include "controls/thumbnail_peek_view.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace mirl {

ThumbnailPeekView::ThumbnailPeekView(QWidget* parent) : QFrame(parent) {
    setObjectName("thumbnailPeek");
    setStyleSheet(
        "#thumbnailPeek { border: 1px solid rgba(153, 153, 153, 128); border-radius: 4px; "
        "background: black; }");
    auto* layout = new QVBoxLayout(this);
    // One pixel on each side keeps the picture from covering the border.
    layout->setContentsMargins(1, 1, 1, 1);
    imageView_ = new QLabel(this);
    imageView_->setScaledContents(true);  // the thumbnail fills the frame
    layout->addWidget(imageView_);
    hide();
}

void ThumbnailPeekView::setImage(const QImage& image) {
    imageView_->setPixmap(QPixmap::fromImage(image));
}

}  // namespace mirl
