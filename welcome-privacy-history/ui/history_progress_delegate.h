#pragma once

// The Progress cell of a history record: the resume position and a bar
// filling from the left (also in right-to-left layouts) when the record has
// one, then the duration.

#include <QStyledItemDelegate>

namespace mirl {

class HistoryProgressDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

}  // namespace mirl
