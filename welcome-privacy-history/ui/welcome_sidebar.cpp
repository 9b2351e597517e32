/*
 * Builds the sidebar as one column: brand header, titled groups of rows, a stretch and the privacy
 * badge. Rows are appended through addRow(), and their clicks go straight to the model that the
 * context shares with the other views. The background is painted by hand, because its opacity
 * depends on the transparency switch at the time of painting.
 */
#include "welcome-privacy-history/ui/welcome_sidebar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "welcome-privacy-history/ui/application_icon.h"
#include "welcome-privacy-history/ui/privacy_status_badge.h"
#include "welcome-privacy-history/ui/sidebar_nav_row.h"
#include "welcome-privacy-history/ui/welcome_text.h"

namespace mirl {
namespace {

class AppIconView final : public QWidget {
  public:
    // The size is fixed, so the row layout can neither stretch nor squeeze the icon.
    explicit AppIconView(int side, QWidget* parent) : QWidget(parent) { setFixedSize(side, side); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // One pixel is left free on each side and two below: a view of 36 by 36 draws the icon in
        // a square of 34 by 34.
        ApplicationIcon::paint(painter, QRectF(rect()).adjusted(1, 0, -1, -2));
    }
};

QWidget* brandHeader(const std::string& version, QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(18, 32, 18, 24);
    row->setSpacing(10);
    row->addWidget(new AppIconView(36, header));
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(welcomeLabel(welcomeText("MirlPlay", "MirlPlay"), 15, QFont::Bold, header));
    QLabel* versionLabel = welcomeLabel(QString::fromStdString(version), 10, QFont::Medium, header);
    versionLabel->setForegroundRole(QPalette::PlaceholderText);
    names->addWidget(versionLabel);
    row->addLayout(names);
    // The stretch takes the spare width and keeps the icon and names together at the left.
    row->addStretch();
    return header;
}

// extraTop widens the gap above a title that follows other rows: with 12 the top margin is 16,
// with 0 it is 4.
QLabel* sectionHeader(const QString& title, int extraTop, QWidget* parent) {
    QLabel* header = welcomeLabel(title, 10, QFont::DemiBold, parent);
    // font() gives a read-only reference, so the spacing is set on a copy that is then handed back
    // to the label.
    QFont font = header->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    header->setFont(font);
    header->setForegroundRole(QPalette::PlaceholderText);
    header->setContentsMargins(20, 4 + extraTop, 20, 6);
    return header;
}

}  // namespace

WelcomeSidebar::WelcomeSidebar(WelcomeViewContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
    // This is the class's constant of 240, which hides QWidget::width() here.
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(brandHeader(context_.model->versionString(), this));
    column->addWidget(sectionHeader(welcomeText("mirl.welcome.actions", "QUICK ACTIONS"), 0, this));
    // The click handlers keep this reference. It stays valid because context_ shares ownership of
    // the model, and the connections end with the sidebar, their receiver.
    WelcomeModel& model = *context_.model;
    // The shortcuts the main menu gives these commands.
    connect(addRow("folder.badge.plus", "mirl.welcome.open_file", "Open File", "Ctrl+O"),
            &QAbstractButton::clicked, this, [&model] { model.openFile(); });
    connect(addRow("link", "mirl.welcome.open_url", "Open URL", "Ctrl+Shift+O"),
            &QAbstractButton::clicked, this, [&model] { model.openURL(); });
    connect(addRow("globe", "mirl.welcome.open_web", "Open Web", std::nullopt),
            &QAbstractButton::clicked, this, [&model] { model.openWeb(); });
    column->addWidget(sectionHeader(welcomeText("mirl.welcome.tools", "TOOLS"), 12, this));
    connect(addRow("lock.shield", "mirl.welcome.privacy_center", "Privacy Center", std::nullopt),
            &QAbstractButton::clicked, this, [&model] { model.openPrivacyCenter(); });
    connect(addRow("gearshape", "mirl.welcome.settings", "Settings", "Ctrl+,"),
            &QAbstractButton::clicked, this, [&model] { model.showPreferences(); });
    // The stretch takes all spare height and so pushes the badge to the foot of the column.
    column->addStretch();
    badge_ = new PrivacyStatusBadge(context_, this);
    auto* badgeInset = new QHBoxLayout;
    badgeInset->setContentsMargins(14, 0, 14, 16);
    badgeInset->addWidget(badge_);
    column->addLayout(badgeInset);
}

// The order of calls fixes both the place on screen and the index in rows(). The constructor must
// have installed its QVBoxLayout before the first call, since the cast below relies on it.
SidebarNavRow* WelcomeSidebar::addRow(const char* icon, const char* key, const char* english,
                                      std::optional<std::string> shortcut) {
    auto* row =
        new SidebarNavRow(icon, welcomeText(key, english).toStdString(), std::move(shortcut), this);
    static_cast<QVBoxLayout*>(layout())->addWidget(row);
    rows_.push_back(row);
    return row;
}

// The switch is asked on each call, so a repaint is enough to show a change of it.
QColor WelcomeSidebar::backgroundColor() const {
    const QColor window = palette().color(QPalette::Window);
    // Linux has no material behind a window: the translucent sidebar lets
    // the window's own colour show through a light veil instead.
    return context_.reduceTransparency() ? window : WelcomeViewContext::faded(window, 0.85);
}

void WelcomeSidebar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColor());
}

}  // namespace mirl
