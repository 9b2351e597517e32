#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <string>
#include <vector>

#include "key-bindings/key_mapping.h"

namespace mirl {

// The bindings table: the key and the action of each binding of the loaded
// configuration, in file order, in the readable or the raw form. Editing a
// cell in place refuses text a configuration file could not hold, telling
// `refused` why.
class KeyMappingTableModel : public QAbstractTableModel {
  public:
    explicit KeyMappingTableModel(std::vector<KeyMapping>& mappings, QObject* parent = nullptr);

    std::function<bool()> editable;
    std::function<void(const std::string& problem)> refused;

    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  private:
    std::vector<KeyMapping>& mappings_;
};

}  // namespace mirl
