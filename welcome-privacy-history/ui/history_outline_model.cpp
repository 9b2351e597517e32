/*
 * Presents the groups of HistoryData to Qt's views as a tree of two levels, group rows with record
 * rows under them. It keeps no rows of its own: an index carries a row, a column and an id telling
 * which group it belongs to, and record() turns that into an entry of the snapshot. data() uses
 * this to tell the two kinds of row apart and hands records on to recordData. HistoryData must
 * outlive the model, and after it has been regrouped reset() must be called.
 */
#include "welcome-privacy-history/ui/history_outline_model.h"

#include <QApplication>
#include <QFont>
#include <QPalette>

#include "foundation/ui/utility_alerts.h"
#include "welcome-privacy-history/ui/welcome_text.h"

namespace mirl {
namespace {

// Group rows carry 0; record rows their group's index plus one.
constexpr quintptr groupRowId = 0;

}  // namespace

HistoryOutlineModel::HistoryOutlineModel(HistoryData& data, QObject* parent)
    : QAbstractItemModel(parent), data_(data) {}

// Makes the views drop their indexes, which hold positions in the groups and would otherwise point
// at other records or past the end.
void HistoryOutlineModel::reset() {
    beginResetModel();
    endResetModel();
}

// Null for a group row or an invalid index, which is how data() recognises a group. The pointer is
// into the snapshot, so it must not be kept beyond the next setSnapshot.
const PlaybackHistory* HistoryOutlineModel::record(const QModelIndex& index) const {
    if (!index.isValid() || index.internalId() == groupRowId) return nullptr;
    const auto& group = data_.groups()[index.internalId() - 1];
    return &data_.snapshot()[group.records[static_cast<std::size_t>(index.row())]];
}

QModelIndex HistoryOutlineModel::index(int row, int column, const QModelIndex& parent) const {
    // Checks row and column against rowCount and columnCount, so the lookups elsewhere can use the
    // row without a check of their own.
    if (!hasIndex(row, column, parent)) return {};
    if (!parent.isValid()) return createIndex(row, column, groupRowId);
    // The records of the second group, row 1, carry id 2. The added one keeps the first group's
    // records from having the id of a group row.
    return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex HistoryOutlineModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == groupRowId) return {};
    // Undoes the step in index(): id 2 gives row 1. The parent is in column 0, the column under
    // which rowCount reports children.
    return createIndex(static_cast<int>(child.internalId() - 1), 0, groupRowId);
}

int HistoryOutlineModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(data_.groups().size());
    // Records have no children, and neither do the other columns of a group row.
    if (parent.internalId() != groupRowId || parent.column() != 0) return 0;
    return static_cast<int>(data_.groups()[static_cast<std::size_t>(parent.row())].records.size());
}

int HistoryOutlineModel::columnCount(const QModelIndex&) const { return 3; }

Qt::ItemFlags HistoryOutlineModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant HistoryOutlineModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case filename:
            return welcomeText("history.column.filename", "Name");
        case time:
            return welcomeText("history.column.time", "Time");
        case progress:
            return welcomeText("history.column.progress", "Progress");
    }
    return {};
}

QVariant HistoryOutlineModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (const PlaybackHistory* history = record(index)) {
        return recordData(*history, index.column(), role);
    }
    // From here on the row is a group, which has content in the first text column and leaves the
    // others blank.
    if (index.column() != filename) return {};
    const auto& group = data_.groups()[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) return group.key;
    if (role == Qt::FontRole) {
        QFont bold = QApplication::font();
        bold.setBold(true);
        return bold;
    }
    return {};
}

// An invalid QVariant tells the view to use its default for a role that isn't handled here.
QVariant HistoryOutlineModel::recordData(const PlaybackHistory& history, int column,
                                         int role) const {
    switch (column) {
        case filename: {
            const auto path = HistoryData::filePath(history);
            if (role == Qt::DisplayRole) {
                // A record that isn't a local file shows its whole URL in place of the name.
                return QString::fromStdString(path ? history.name() : history.url());
            }
            if (role == Qt::ToolTipRole)
                return QString::fromStdString(path ? *path : history.url());
            if (role == Qt::DecorationRole) {
                return Utility::icon(path ? *path : history.name());
            }
            // The role is tested first, so the disk is asked about the file just when a view wants
            // the text colour.
            if (role == Qt::ForegroundRole && HistoryData::isMissingFile(history)) {
                return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
            }
            return {};
        }
        case time:
            return role == Qt::DisplayRole ? QVariant(data_.timeString(history)) : QVariant();
        case progress:
            if (role == Qt::DisplayRole) {
                return QString::fromStdString(history.duration().stringRepresentation());
            }
            // An empty text stands for a record without a resume position.
            if (role == resumeTextRole) {
                return history.resumeProgress()
                           ? QString::fromStdString(
                                 history.resumeProgress()->stringRepresentation())
                           : QString();
            }
            // Without a resume position the fraction is an invalid QVariant, unlike the 0 given
            // when the duration is unknown.
            if (role == resumeFractionRole && history.resumeProgress()) {
                // With no known duration there is nothing to measure against.
                const double duration = history.duration().second;
                // 30 seconds into 120 gives 0.25; a position past the end, such as 130 of 120, is
                // held at 1.
                return duration > 0 ? std::min(1.0, history.resumeProgress()->second / duration)
                                    : 0.0;
            }
            return {};
    }
    return {};
}

}  // namespace mirl
