/*
 * Lays out the first-run privacy notice: a header with a shield, four bullets, a footer and two
 * buttons. The whole content is made in the constructor and does not change afterwards. The sheet
 * keeps no state of its own: one button asks the model to open the privacy centre, the other
 * reports to the launch gate and then clears the model's flag.
 */
#include "welcome-privacy-history/ui/privacy_onboarding_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ui/bar_symbol_painter.h"
#include "welcome-privacy-history/privacy_launch_coordinator.h"
#include "welcome-privacy-history/ui/welcome_model.h"
#include "welcome-privacy-history/ui/welcome_text.h"

namespace mirl {
namespace {

const QColor green(0x34, 0xc7, 0x59);

// Draws one named symbol in green, in a fixed square slightly larger than the symbol.
class SymbolView final : public QWidget {
  public:
    SymbolView(const char* name, double points, bool bold, QWidget* parent)
        : QWidget(parent), name_(name), points_(points), bold_(bold) {
        // The fraction is cut off: 12 points give 14 pixels a side, and 28 points give 33.
        const int side = static_cast<int>(points * 1.2);
        setFixedSize(side, side);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        BarSymbolPainter::paint(painter, QRectF(rect()), name_, points_, green, bold_);
    }

  private:
    // Only the pointer is kept, so the name must outlive the widget; the callers here pass string
    // literals.
    const char* name_;
    double points_;
    bool bold_;
};

// Wraps by default, because the sheet has a fixed width and translated texts can be longer than
// the English ones.
QLabel* label(const QString& text, double points, QFont::Weight weight, bool secondary,
              QWidget* parent) {
    QLabel* result = welcomeLabel(text, points, weight, parent);
    result->setWordWrap(true);
    if (secondary) result->setForegroundRole(QPalette::PlaceholderText);
    return result;
}

// The returned layout has no parent until the caller adds it to another one. Its widgets already
// belong to the parent passed in.
QLayout* bullet(const QString& text, QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new SymbolView("checkmark.circle.fill", 12, false, parent));
    QLabel* words = label(text, 12, QFont::Medium, false, parent);
    // Undoes the wrapping set by label(), so a bullet stays on one line beside its check mark.
    words->setWordWrap(false);
    row->addWidget(words);
    row->addStretch();
    return row;
}

}  // namespace

// The model and the gate are held by reference and must outlive the sheet.
PrivacyOnboardingSheet::PrivacyOnboardingSheet(WelcomeModel& model, PrivacyLaunchCoordinator& gate,
                                               QWidget* parent)
    : QDialog(parent, Qt::Sheet), model_(model), gate_(gate) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(welcomeText("privacy_onboarding.title", "Privacy comes first"));
    // Only the width is fixed; the height follows from the wrapped texts.
    setFixedWidth(460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(18);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new SymbolView("lock.shield.fill", 28, true, this));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(label(welcomeText("privacy_onboarding.title", "Privacy comes first"), 20,
                            QFont::Bold, false, this));
    titles->addWidget(
        label(welcomeText("privacy_onboarding.lead",
                          "MirlPlay is built around privacy. Privacy Mode is on by default."),
              12, QFont::Normal, true, this));
    // The stretch factor gives the titles the width left beside the shield, so the lead text wraps
    // there.
    header->addLayout(titles, 1);
    column->addLayout(header);

    auto* bullets = new QVBoxLayout;
    bullets->setSpacing(8);
    bullets->setContentsMargins(4, 0, 0, 0);
    bullets->addLayout(
        bullet(welcomeText("privacy_onboarding.bullet_history", "No playback history"), this));
    bullets->addLayout(
        bullet(welcomeText("privacy_onboarding.bullet_resume", "No resume positions"), this));
    bullets->addLayout(
        bullet(welcomeText("privacy_onboarding.bullet_recents", "No recent files list"), this));
    bullets->addLayout(
        bullet(welcomeText("privacy_onboarding.bullet_thumbs", "No thumbnail cache"), this));
    column->addLayout(bullets);

    column->addWidget(label(
        welcomeText("privacy_onboarding.footer",
                    "Open Privacy Center anytime from the MirlPlay menu to review or erase local "
                    "traces."),
        11, QFont::Normal, true, this));

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 4, 0, 0);
    openCenter_ =
        new QPushButton(welcomeText("privacy_onboarding.open_center", "Open Privacy Center"), this);
    // Push buttons in a dialog are auto-default unless told otherwise, and one with the focus
    // would take over the Enter key. Turning that off leaves Enter to Continue.
    openCenter_->setAutoDefault(false);
    continue_ = new QPushButton(welcomeText("privacy_onboarding.continue", "Continue"), this);
    continue_->setDefault(true);
    buttons->addWidget(openCenter_);
    buttons->addStretch();
    buttons->addWidget(continue_);
    column->addLayout(buttons);

    // Does not finish the onboarding or hide the sheet here; only Continue calls the gate.
    connect(openCenter_, &QPushButton::clicked, this, [this] { model_.openPrivacyCenter(); });
    connect(continue_, &QPushButton::clicked, this, [this] { continueOnboarding(); });
}

// The gate is told first, so whatever reacts to the cleared flag comes after onboarding was marked
// as finished. The sheet does not close itself here but leaves its visibility to the model's flag.
void PrivacyOnboardingSheet::continueOnboarding() {
    gate_.finishOnboarding();
    model_.setShowPrivacyOnboarding(false);
}

}  // namespace mirl
