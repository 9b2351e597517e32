/*
 * Builds a settings pane on first use and gives it its common look. view() creates the root
 * widget, lets loadView fill it, and then calls viewDidLoad, which moves the visible sections into
 * painted cards and sets focus and label roles down the tree. The order is fixed: sections must
 * exist before they are gathered, and the root's first layout must go before the new one is
 * installed. Pane icons are found separately, by trying several sources in turn.
 */
#include "settings/preference_view_controller.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QSvgRenderer>
#include <QTableView>
#include <QVBoxLayout>
#include <map>

#include "platform/dispatch/main_queue.h"
#include "settings/settings_symbols.h"

namespace mirl {

namespace {

// Freedesktop icon names standing in for the panes' system symbols.
QString themeIconName(const QString& symbol) {
    static const std::map<QString, QString> names{
        {"gear", "preferences-system"},
        {"macwindow", "preferences-desktop-theme"},
        {"play.rectangle.on.rectangle", "video-display"},
        {"captions.bubble", "format-text-underline"},
        {"network", "network-workgroup"},
        {"computermouse", "input-mouse"},
        {"keyboard.badge.ellipsis", "input-keyboard"},
        {"wrench.and.screwdriver", "applications-utilities"},
        {"lock.shield", "security-high"},
        {"arrow.up.right", "go-next"},
    };
    // A symbol without an entry passes through unchanged, so it is looked up in the icon theme
    // under its own name.
    const auto found = names.find(symbol);
    return found == names.end() ? symbol : found->second;
}

// The settings window's own picture of the symbol, at the sizes the
// sidebar draws on ordinary and high-density screens; null when none is
// shipped.
QIcon shippedSymbol(const QString& symbol) {
    const std::string_view svg = settings_symbols::svg(symbol.toStdString());
    QSvgRenderer renderer(QByteArray(svg.data(), static_cast<qsizetype>(svg.size())));
    if (svg.empty() || !renderer.isValid()) return {};
    QIcon icon;
    for (const int side : {16, 32, 64}) {
        QPixmap picture(side, side);
        // A new pixmap has undefined contents, so it is cleared before the picture is drawn over
        // it.
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        // Painting has to end before the icon takes the pixmap, as a pixmap must not be copied
        // while a painter is active on it.
        painter.end();
        icon.addPixmap(picture);
    }
    return icon;
}

// Lightness runs from 0 to 255, so a window colour of #202020 (32) counts as dark and #f0f0f0
// (240) as light.
bool isDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

// A section's rounded card; its colours follow the palette it is drawn in.
class SectionCard : public QFrame {
  protected:
    void paintEvent(QPaintEvent*) override {
        const bool dark = isDark(palette());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(dark ? QColor(255, 255, 255, 20) : QColor(0, 0, 0, 15), 1));
        painter.setBrush(dark ? QColor(255, 255, 255, 10) : QColor(255, 255, 255, 140));
        // A one-pixel pen is centred on its path; the half-pixel inset keeps the whole line inside
        // the widget instead of clipping its outer half.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

}  // namespace

// The guarded pointer reads null if a Qt parent has already destroyed the view, and deleting null
// does nothing; otherwise the view goes with its controller.
PreferenceViewController::~PreferenceViewController() { delete view_.data(); }

QWidget* PreferenceViewController::view() {
    platform::dispatch::MainQueue::assertMainThread("PreferenceViewController::view");
    if (view_) return view_;
    // Assigned before loadView runs, so a call to view() or window() from within the loading finds
    // this widget and does not start a second load.
    view_ = new QWidget();
    view_->setObjectName(metaObject()->className());
    loadView(*view_);
    viewDidLoad();
    return view_;
}

QWidget* PreferenceViewController::window() const { return view_ ? view_->window() : nullptr; }

// Both names are tried in the icon theme first, then the shipped picture, and the style's icon
// comes last. fallbackImage is used as it stands, without the name mapping.
QIcon PreferenceViewController::makeSymbol(const QString& symbol, const QString& fallbackImage) {
    QIcon icon = QIcon::fromTheme(themeIconName(symbol));
    if (icon.isNull()) icon = QIcon::fromTheme(fallbackImage);
    if (icon.isNull()) icon = shippedSymbol(symbol);
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    return icon;
}

void PreferenceViewController::viewDidLoad() {
    std::vector<QWidget*> visible;
    // isHidden() is also true of a new widget without a parent, so it is paired with the attribute
    // that Qt sets on an explicit show or hide. Null entries are dropped too.
    for (QWidget* section : sectionViews()) {
        // Hidden on purpose; a section not yet placed in a window is not.
        const bool hidden = section && section->isHidden() &&
                            section->testAttribute(Qt::WA_WState_ExplicitShowHide);
        if (section && !hidden) visible.push_back(section);
    }
    // With nothing to show, the layout made by loadView stays and stackView_ remains null.
    if (visible.empty()) return;

    stackView_ = new QWidget(view_);
    stackView_->setObjectName("PreferenceSectionStack");
    auto* stack = new QVBoxLayout(stackView_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);
    for (QWidget* section : visible) {
        QFrame* card = wrapInSectionCard(section);
        stack->addWidget(card);
        styleSubviews(card);
    }
    // Hidden sections stay out of the cards; the loaded layout gives way.
    delete view_->layout();
    // A widget holds one layout at a time, so the old one had to be deleted first. Deleting a
    // layout does not delete its widgets: hidden sections remain children of the view.
    auto* root = new QVBoxLayout(view_);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(stackView_);
    root->addStretch(0);
}

QFrame* PreferenceViewController::wrapInSectionCard(QWidget* section) {
    auto* card = new SectionCard();
    card->setObjectName("PreferenceSectionCard");
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(section);
    return card;
}

// Walks the widget tree depth first. A read-only line edit matches none of the branches and keeps
// its focus policy. A font sized in pixels reports a point size of -1, so such a label gets the
// role only if it is bold.
void PreferenceViewController::styleSubviews(QWidget* view) {
    if (auto* field = qobject_cast<QLineEdit*>(view); field && !field->isReadOnly()) {
        field->setFocusPolicy(Qt::StrongFocus);
    } else if (auto* label = qobject_cast<QLabel*>(view)) {
        // A role, not a colour, so the label follows the window's theme.
        if (label->font().bold() || label->font().pointSizeF() > 13) {
            label->setForegroundRole(QPalette::Text);
        }
    } else if (qobject_cast<QTableView*>(view) || qobject_cast<QAbstractButton*>(view) ||
               qobject_cast<QComboBox*>(view) || qobject_cast<QSlider*>(view)) {
        view->setFocusPolicy(Qt::StrongFocus);
    }
    for (QObject* child : view->children()) {
        if (auto* widget = qobject_cast<QWidget*>(child)) styleSubviews(widget);
    }
}

}  // namespace mirl
