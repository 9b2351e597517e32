/*
 * Paints a cell in one of two ways, depending on whether the index yields a resume fraction.
 * Without one the stock delegate draws the cell. With one the style draws an empty cell and the
 * texts and the bar are laid over it by hand. All content comes from the model through data roles,
 * so the delegate keeps no state.
 */
#include "welcome-privacy-history/ui/history_progress_delegate.h"

#include <QApplication>
#include <QPainter>

#include "welcome-privacy-history/ui/history_outline_model.h"

namespace mirl {

void HistoryProgressDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    const QVariant fraction = index.data(HistoryOutlineModel::resumeFractionRole);
    if (!fraction.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    // The style still draws the background and the selection; with the text left in, the duration
    // would appear twice.
    base.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, base.widget);
    painter->save();
    const QRect box = option.rect.adjusted(4, 0, -4, 0);
    const QFontMetrics metrics(option.font);
    const QString resume = index.data(HistoryOutlineModel::resumeTextRole).toString();
    const QString duration = index.data(Qt::DisplayRole).toString();
    const int resumeWidth = metrics.horizontalAdvance(resume);
    const int durationWidth = metrics.horizontalAdvance(duration);
    const QColor ink = option.palette.color(
        option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text);
    painter->setPen(ink);
    painter->drawText(QRect(box.left(), box.top(), resumeWidth, box.height()),
                      Qt::AlignVCenter | Qt::AlignLeft, resume);
    painter->drawText(QRect(box.right() - durationWidth, box.top(), durationWidth, box.height()),
                      Qt::AlignVCenter | Qt::AlignRight, duration);
    const int barLeft = box.left() + resumeWidth + 6;
    const int barRight = box.right() - durationWidth - 6;
    // With a box from 4 to 175 and both texts 40 wide, the bar runs from 50 to 129: 79 wide, of
    // which a fraction of 0.25 fills 19.75. At 8 pixels or less only the texts are drawn.
    if (barRight - barLeft > 8) {
        const QRectF track(barLeft, box.center().y() - 2, barRight - barLeft, 4);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(option.palette.color(QPalette::Mid));
        painter->drawRoundedRect(track, 2, 2);
        painter->setBrush(option.palette.color(QPalette::Highlight));
        painter->drawRoundedRect(
            QRectF(track.left(), track.top(), track.width() * fraction.toDouble(), track.height()),
            2, 2);
    }
    painter->restore();
}

}  // namespace mirl
