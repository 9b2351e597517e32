/*
 * Presents a vector of bindings owned elsewhere as a two-column table, key first and action
 * second. Cells are read straight from the vector, which must outlive the model, and whoever
 * changes it from outside has to call reload(). An edit is tried on a copy and reaches the vector
 * once the copy reports no problem.
 */
#include "settings/key_mapping_table_model.h"

#include "foundation/localization.h"
#include "preferences/preference.h"

namespace mirl {

KeyMappingTableModel::KeyMappingTableModel(std::vector<KeyMapping>& mappings, QObject* parent)
    : QAbstractTableModel(parent), mappings_(mappings) {}

void KeyMappingTableModel::reload() {
    // The rows live outside the model, so an empty reset is enough to make attached views read
    // them all again.
    beginResetModel();
    endResetModel();
}

int KeyMappingTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells in a flat table have no children.
    return parent.isValid() ? 0 : static_cast<int>(mappings_.size());
}

int KeyMappingTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant KeyMappingTableModel::data(const QModelIndex& index, int role) const {
    // The row is checked because the vector can shrink before reload() tells the views.
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= mappings_.size()) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const KeyMapping& mapping = mappings_[static_cast<std::size_t>(index.row())];
    return QString::fromStdString(index.column() == 0 ? mapping.keyForDisplay()
                                                      : mapping.actionForDisplay());
}

QVariant KeyMappingTableModel::headerData(int section, Qt::Orientation orientation,
                                          int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return QString::fromStdString(section == 0
                                      ? Localization::string("keymapping.key", "Key")
                                      : Localization::string("keymapping.action_column", "Action"));
}

Qt::ItemFlags KeyMappingTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // An unset callback means read-only. The preference must be on as well, because setData()
    // checks the typed text in its raw form.
    if (editable && editable() &&
        Preference::boolValue(Preference::Key::displayKeyBindingRawValues)) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

bool KeyMappingTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() ||
        static_cast<std::size_t>(index.row()) >= mappings_.size()) {
        return false;
    }
    KeyMapping& mapping = mappings_[static_cast<std::size_t>(index.row())];
    const std::string text = value.toString().toStdString();
    // Refused before it reaches the binding, so the file never holds what
    // it could not read back.
    KeyMapping candidate = mapping;
    if (index.column() == 0) {
        candidate.setRawKey(text);
    } else {
        candidate.setRawAction(text);
    }
    if (auto problem = candidate.confFileProblem()) {
        // The binding keeps its old text, and false tells the view that nothing was stored.
        if (refused) refused(*problem);
        return false;
    }
    if (index.column() == 0) {
        mapping.setKeyForDisplay(text);
    } else {
        mapping.setActionForDisplay(text);
    }
    Q_EMIT dataChanged(index, index);
    return true;
}

}  // namespace mirl
