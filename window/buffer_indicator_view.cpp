/*
 * Builds a small centred panel that stacks a text line, a thin busy bar and a second, smaller text
 * line. The constructor fixes the look and leaves the panel hidden; after that setTexts replaces
 * both lines at once. The layout derives the panel's size from whichever rows are visible.
 */
#include "window/buffer_indicator_view.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "foundation/ui/plain_text.h"

namespace mirl {

BufferIndicatorView::BufferIndicatorView(QWidget* parent)
    : QFrame(parent),
      progress_(new QLabel(this)),
      spin_(new QProgressBar(this)),
      detail_(new QLabel(this)) {
    setObjectName("bufferIndicator");
    showAsPlainText(progress_);
    showAsPlainText(detail_);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setStyleSheet(
        "#bufferIndicator { background: rgba(30, 30, 30, 200); border-radius: 10px; }"
        "QLabel { color: white; background: transparent; }"
        "QProgressBar { border: none; background: rgba(255, 255, 255, 60); border-radius: 2px; }"
        "QProgressBar::chunk { background: white; border-radius: 2px; }");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
    // The panel's size always follows its size hint, so longer texts widen it without the owner
    // resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    for (QLabel* label : {progress_, detail_}) label->setAlignment(Qt::AlignCenter);
    QFont font = progress_->font();
    font.setPixelSize(15);
    progress_->setFont(font);
    font.setPixelSize(11);
    detail_->setFont(font);
    // No range: the bar moves without end while the panel shows.
    spin_->setRange(0, 0);
    // The bar is only 4 pixels high, which leaves no room for a percentage.
    spin_->setTextVisible(false);
    spin_->setFixedSize(140, 4);
    layout->addWidget(progress_);
    layout->addWidget(spin_, 0, Qt::AlignHCenter);
    layout->addWidget(detail_);
    // Hidden explicitly, so showing the parent does not bring the panel up; setTexts does not show
    // it either.
    hide();
}

void BufferIndicatorView::setTexts(const QString& progress, const QString& detail) {
    progress_->setText(progress);
    detail_->setText(detail);
    // An empty detail removes its row from the layout, so the panel closes up instead of keeping a
    // blank line.
    detail_->setVisible(!detail.isEmpty());
    adjustSize();
}

}  // namespace mirl
