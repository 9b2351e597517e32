#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "preferences/preference.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

// Controls tied to one setting each: they show the stored value when made
// and store every change at once. Each control's object name is the key's
// raw value, so a control can be found by its setting.
namespace mirl::PreferenceControls {

using Choices = std::vector<std::pair<QString, std::int64_t>>;

// The localised text of a key, or the English meaning when it has none.
QString text(const std::string& key, const std::string& english);

QCheckBox* checkBox(const QString& title, const Preference::Key& key);
// One item per choice; the stored integer selects the item of that value.
QComboBox* comboBox(const Preference::Key& key, const Choices& choices);
QSpinBox* spinBox(const Preference::Key& key, int minimum, int maximum, const QString& suffix = {});
QDoubleSpinBox* doubleSpinBox(const Preference::Key& key, double minimum, double maximum,
                              double step, int decimals = 1);
// Stored when editing ends.
QLineEdit* lineEdit(const Preference::Key& key, const QString& placeholder = {});
// A colour well: shows the colour string's colour and stores the one chosen.
QPushButton* colorButton(const Preference::Key& key);

// A section of label-and-control rows with a bold title row at the top.
class Section {
  public:
    explicit Section(const QString& title, const QString& objectName = {});
    QWidget* widget() const { return widget_; }
    // A row; an empty label leaves the label column empty.
    QLabel* addRow(const QString& label, QWidget* control);
    void addWide(QWidget* control);

  private:
    QWidget* widget_;
    QGridLayout* grid_;
    int row_ = 1;
};

}  // namespace mirl::PreferenceControls
