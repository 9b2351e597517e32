#pragma once

// The history outline as a two-level item model: groups at the top, their
// records under them, in three columns (Filename, Time, Progress). Records
// of missing files are dimmed; a record with a resume position carries it
// for the progress bar.

#include <QAbstractItemModel>

#include "welcome-privacy-history/ui/history_data.h"

namespace mirl {

class HistoryOutlineModel final : public QAbstractItemModel {
  public:
    enum Column { filename = 0, time = 1, progress = 2 };
    // The resume position as a fraction of the duration (a double), or
    // nothing without one.
    static constexpr int resumeFractionRole = Qt::UserRole + 1;
    // The resume position's time text.
    static constexpr int resumeTextRole = Qt::UserRole + 2;

    explicit HistoryOutlineModel(HistoryData& data, QObject* parent = nullptr);

    // The data was grouped again.
    void reset();
    // The record at a record row; none for group rows.
    const PlaybackHistory* record(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    QVariant recordData(const PlaybackHistory& record, int column, int role) const;

    HistoryData& data_;
};

}  // namespace mirl
