/*
 * Builds the settings window's left column and keeps its look and checked row in step with the
 * palette and the navigation model. The constructor walks the model's sections once, making a
 * button per item, then styles them and marks the selection. A click is handed to the owner's
 * callback with the item's index; the owner then changes the model and calls updateSelection(),
 * because the column does not watch the model by itself. The rows are built once, so items added
 * to the model later would not appear. Position in rows_ doubles as item index, and the rest of
 * the class depends on that.
 */
#include "settings/liquid_settings_sidebar.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/localization.h"
#include "foundation/ui/help_text_label.h"
#include "settings/preference_view_controller.h"
#include "settings/settings_nav_model.h"

namespace mirl {

namespace {

QString text(const std::string& key, const std::string& english) {
    return QString::fromStdString(Localization::string(key, english));
}

QFrame* divider() {
    auto* line = new QFrame();
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setObjectName("SidebarDivider");
    return line;
}

// A checkable button flips its own state on a click, before clicked is sent. Clicking the row
// already chosen therefore unchecks it until updateSelection() sets it again from the model.
QToolButton* rowButton(const QString& title, const QIcon& image) {
    auto* row = new QToolButton();
    row->setText(title);
    row->setToolTip(title);
    row->setIcon(image);
    row->setIconSize(QSize(16, 16));
    row->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    row->setCheckable(true);
    row->setAutoRaise(true);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return row;
}

}  // namespace

// The model is held by reference and must outlive the widget. onSelect must be set, as the rows
// call it without a test, while onPrivacyCenter may be empty.
LiquidSettingsSidebar::LiquidSettingsSidebar(SettingsNavModel& model,
                                             std::function<void(std::size_t)> onSelect,
                                             std::function<void()> onPrivacyCenter, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName("LiquidSettingsSidebar");
    setAutoFillBackground(true);
    // applyStyle() reads this role again to pick a header colour that stands out from the column's
    // real background.
    setBackgroundRole(QPalette::Base);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 0, 8, 12);
    column->setSpacing(0);

    auto* title = new QLabel(text("preference.title", "Settings"));
    QFont titleFont = title->font();
    titleFont.setPointSize(15);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setContentsMargins(12, 34, 12, 14);
    column->addWidget(title);

    auto* list = new QWidget();
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    const auto sections = SettingsNavModel::sections(model_.items().size());
    for (std::size_t s = 0; s < sections.size(); ++s) {
        const auto& section = sections[s];
        // A section without a header adds its rows directly, with neither divider nor heading.
        if (!section.header.empty()) {
            if (s > 0) rows->addWidget(divider());
            // These are only the English defaults handed to the localization lookup; the section's
            // header string itself is the key. A key other than the first two gets the last
            // default, so a new section needs its own case here.
            const std::string english = section.header == "mirl.settings.playback"    ? "PLAYBACK"
                                        : section.header == "mirl.settings.interface" ? "INTERFACE"
                                                                                      : "UTILITIES";
            auto* header = new QLabel(text(section.header, english));
            header->setObjectName("SidebarSectionHeader");
            QFont headerFont = header->font();
            headerFont.setPointSize(10);
            headerFont.setWeight(QFont::DemiBold);
            headerFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
            header->setFont(headerFont);
            header->setContentsMargins(14, s > 0 ? 2 : 0, 14, 4);
            rows->addWidget(header);
            headers_.push_back(header);
        }
        // The range is half open: begin 2 and end 5 give rows for items 2, 3 and 4. Sections must
        // run on from item 0 without gaps or overlaps, or rows_ would no longer line up with the
        // model's indexes.
        for (std::size_t index = section.begin; index < section.end; ++index) {
            const auto& item = model_.items()[index];
            QToolButton* row = rowButton(item.title, item.image);
            QObject::connect(row, &QToolButton::clicked, this,
                             [onSelect, index] { onSelect(index); });
            rows->addWidget(row);
            rows_.push_back(row);
        }
    }
    // The stretch takes up spare height, so a short list stays packed at the top.
    rows->addStretch(1);
    auto* scroll = new QScrollArea();
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Hiding the bar does not stop scrolling; the wheel still moves a list taller than the window.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(scroll, 1);
    column->addSpacing(8);
    column->addWidget(divider());

    auto* privacy = new QToolButton();
    privacy->setObjectName("PrivacyCenterButton");
    privacy->setText(text("mirl.welcome.privacy_center", "Privacy Center"));
    privacy->setIcon(PreferenceViewController::makeSymbol("lock.shield", "security-high"));
    privacy->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    privacy->setAutoRaise(true);
    privacy->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QObject::connect(privacy, &QToolButton::clicked, this, [onPrivacyCenter] {
        if (onPrivacyCenter) onPrivacyCenter();
    });
    column->addWidget(privacy);
    privacyCenterButton_ = privacy;
    // Styling and selection come last because both work through the pointers gathered above.
    applyStyle();
    updateSelection();
}

void LiquidSettingsSidebar::changeEvent(QEvent* event) {
    // Setting a new palette on the window reaches this widget as a PaletteChange event, which is
    // how a theme switch recolours the rows.
    if (event->type() == QEvent::PaletteChange) applyStyle();
    QWidget::changeEvent(event);
}

// Style sheets take fixed colours, so the rows are restyled whenever the
// window's theme changes the palette.
void LiquidSettingsSidebar::applyStyle() {
    const QPalette& colors = palette();
    const QString text = colors.color(QPalette::WindowText).name();
    const QString rows =
        QString(
            "QToolButton { text-align: left; padding: 7px 10px; border-radius: 7px; "
            "border: none; color: %1; }"
            "QToolButton:checked { background: %2; color: %3; }"
            "QToolButton:hover:!checked { background: rgba(128,128,128,40); }")
            .arg(text, colors.color(QPalette::Highlight).name(),
                 colors.color(QPalette::HighlightedText).name());
    for (QAbstractButton* row : rows_) row->setStyleSheet(rows);
    // Secondary text, yet readable on the sidebar in either theme.
    const QColor headerColour =
        secondaryTextColour(colors.color(backgroundRole()), colors.color(QPalette::WindowText));
    const QString header = QString("color: %1;").arg(headerColour.name());
    for (QLabel* label : headers_) label->setStyleSheet(header);
    // A palette change can arrive while the constructor is still running, before the button
    // exists; the row and header lists are then simply empty.
    if (privacyCenterButton_) {
        privacyCenterButton_->setStyleSheet(
            QString("QToolButton { text-align: left; padding: 8px 12px; border: none; color: %1; }")
                .arg(text));
    }
}

// Checks the row whose position equals the model's selected index and unchecks the others: with 2
// selected out of five, only the third row ends up checked. setChecked() does not send clicked, so
// this cannot call onSelect again.
void LiquidSettingsSidebar::updateSelection() {
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        rows_[index]->setChecked(index == model_.selected());
    }
}

}  // namespace mirl
