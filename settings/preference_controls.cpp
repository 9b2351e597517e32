/*
 * Binds Qt widgets to stored preferences. Each factory reads the value of its key into a new
 * widget and connects the change signal last, so filling the control writes nothing back. The
 * handlers capture the key by value because they outlive the call that made them. Values then flow
 * from control to store only; a later change in the store does not reach a widget already made.
 * The widgets come back without a parent, and Section's grid adopts the ones added to it.
 */
#include "settings/preference_controls.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "foundation/localization.h"
#include "foundation/ui/color_extensions.h"

namespace mirl::PreferenceControls {

namespace {

QString name(const Preference::Key& key) { return QString::fromStdString(key.rawValue); }

// The property keeps the exact colour string, which the click handler of colorButton reads back as
// its starting colour; the style sheet is only for display. A string that gives no colour clears
// the style sheet, so the button looks plain.
void showColor(QPushButton* button, const std::string& colorString) {
    const auto color = ColorExtensions::colorFromPlaybackColorString(colorString);
    button->setProperty("colorString", QString::fromStdString(colorString));
    button->setStyleSheet(color ? QString("QPushButton { background: %1; min-width: 44px; }")
                                      .arg(color->name(QColor::HexArgb))
                                : QString());
}

}  // namespace

QString text(const std::string& key, const std::string& english) {
    return QString::fromStdString(Localization::string(key, english));
}

QCheckBox* checkBox(const QString& title, const Preference::Key& key) {
    auto* box = new QCheckBox(title);
    box->setObjectName(name(key));
    box->setChecked(Preference::boolValue(key));
    QObject::connect(box, &QCheckBox::toggled,
                     [key](bool on) { Preference::set(Preference::Value(on), key); });
    return box;
}

// With choices of values 0 and 2 and a stored 2, the second item makes the count 2, so index 1
// becomes current. If no value matches, Qt leaves the first item showing while the stored integer
// stays as it is until the user picks.
QComboBox* comboBox(const Preference::Key& key, const Choices& choices) {
    auto* box = new QComboBox();
    box->setObjectName(name(key));
    const std::int64_t stored = Preference::integer(key);
    for (const auto& [title, value] : choices) {
        box->addItem(title, QVariant::fromValue<qlonglong>(value));
        if (value == stored) box->setCurrentIndex(box->count() - 1);
    }
    // This signal comes from the user's choice, not from setCurrentIndex. The value is taken from
    // the item's data, so titles and order can change without altering what is stored.
    QObject::connect(box, &QComboBox::activated, [box, key](int index) {
        Preference::set(
            Preference::Value(static_cast<std::int64_t>(box->itemData(index).toLongLong())), key);
    });
    return box;
}

QSpinBox* spinBox(const Preference::Key& key, int minimum, int maximum, const QString& suffix) {
    auto* box = new QSpinBox();
    box->setObjectName(name(key));
    // The range has to precede the value, since setValue clamps: under Qt's default maximum of 99
    // a stored 500 would become 99. A stored value outside the given range is shown clamped but
    // not written back.
    box->setRange(minimum, maximum);
    box->setSuffix(suffix);
    box->setValue(static_cast<int>(Preference::integer(key)));
    QObject::connect(box, &QSpinBox::valueChanged, [key](int value) {
        Preference::set(Preference::Value(static_cast<std::int64_t>(value)), key);
    });
    return box;
}

QDoubleSpinBox* doubleSpinBox(const Preference::Key& key, double minimum, double maximum,
                              double step, int decimals) {
    auto* box = new QDoubleSpinBox();
    box->setObjectName(name(key));
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    // Set before the value, which is rounded to this many decimals: with one decimal, 0.26 shows
    // as 0.3.
    box->setDecimals(decimals);
    box->setValue(Preference::doubleValue(key));
    QObject::connect(box, &QDoubleSpinBox::valueChanged,
                     [key](double value) { Preference::set(Preference::Value(value), key); });
    return box;
}

QLineEdit* lineEdit(const Preference::Key& key, const QString& placeholder) {
    auto* field = new QLineEdit(QString::fromStdString(Preference::string(key).value_or("")));
    field->setObjectName(name(key));
    field->setPlaceholderText(placeholder);
    QObject::connect(field, &QLineEdit::editingFinished, [field, key] {
        Preference::set(Preference::Value(field->text().toStdString()), key);
    });
    return field;
}

QPushButton* colorButton(const Preference::Key& key) {
    auto* button = new QPushButton();
    button->setObjectName(name(key));
    showColor(button, Preference::string(key).value_or(""));
    QObject::connect(button, &QPushButton::clicked, [button, key] {
        const auto current = ColorExtensions::colorFromPlaybackColorString(
            button->property("colorString").toString().toStdString());
        const QColor chosen = QColorDialog::getColor(current.value_or(Qt::white), button->window(),
                                                     {}, QColorDialog::ShowAlphaChannel);
        // A cancelled dialog returns an invalid colour; the setting and the button then stay
        // unchanged.
        if (!chosen.isValid()) return;
        const std::string stored = ColorExtensions::playbackColorString(chosen);
        Preference::set(Preference::Value(stored), key);
        showColor(button, stored);
    });
    return button;
}

// The grid is built on widget_, so widget_ must stay declared before grid_ in the class. The
// heading fills both columns of row 0, which is why row_ starts at 1.
Section::Section(const QString& title, const QString& objectName)
    : widget_(new QWidget()), grid_(new QGridLayout(widget_)) {
    widget_->setObjectName(objectName);
    grid_->setContentsMargins(0, 8, 0, 8);
    grid_->setHorizontalSpacing(8);
    grid_->setVerticalSpacing(8);
    grid_->setColumnMinimumWidth(0, 120);
    grid_->setColumnStretch(1, 1);
    auto* heading = new QLabel(title);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    grid_->addWidget(heading, 0, 0, 1, 2);
}

// Returns the caption, or null when the label is empty, so a caller must check before using it.
QLabel* Section::addRow(const QString& label, QWidget* control) {
    QLabel* caption = nullptr;
    if (!label.isEmpty()) {
        caption = new QLabel(label);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid_->addWidget(caption, row_, 0);
    }
    // Wrapping text takes the whole column; other controls keep their size.
    auto* text = qobject_cast<QLabel*>(control);
    grid_->addWidget(control, row_, 1, text && text->wordWrap() ? Qt::Alignment() : Qt::AlignLeft);
    ++row_;
    return caption;
}

void Section::addWide(QWidget* control) { grid_->addWidget(control, row_++, 0, 1, 2); }

}  // namespace mirl::PreferenceControls
