/*
 * Puts the sidebar and the main area side by side and passes pauses and accessibility changes on
 * to the parts that animate. The onboarding sheet follows the model: an observer calls
 * syncOnboardingSheet() on each change, and the same method is called when the window appears.
 */
#include "welcome-privacy-history/ui/welcome_view.h"

#include <QHBoxLayout>

#include "welcome-privacy-history/ui/drop_zone_card.h"
#include "welcome-privacy-history/ui/privacy_onboarding_sheet.h"
#include "welcome-privacy-history/ui/privacy_status_badge.h"
#include "welcome-privacy-history/ui/welcome_main_content.h"
#include "welcome-privacy-history/ui/welcome_sidebar.h"

namespace mirl {

WelcomeView::WelcomeView(WelcomeViewContext context, PrivacyLaunchCoordinator& gate,
                         QWidget* parent)
    : QWidget(parent), context_(std::move(context)), gate_(gate) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sidebar_ = new WelcomeSidebar(context_, this);
    mainContent_ = new WelcomeMainContent(context_, this);
    row->addWidget(sidebar_);
    // The stretch factor gives the main area all the width that the fixed sidebar leaves.
    row->addWidget(mainContent_, 1);
    observer_ = context_.model->addObserver([this] { syncOnboardingSheet(); });
}

// The observer captures this view, and the shared model may outlive it.
WelcomeView::~WelcomeView() { context_.model->removeObserver(observer_); }

bool WelcomeView::isOnboardingSheetVisible() const { return sheet_ && sheet_->isVisible(); }

// The sheet is created when first wanted and then kept for reuse. If the window is still hidden it
// is only created; the call made when the window appears opens it.
void WelcomeView::syncOnboardingSheet() {
    const bool wanted = context_.model->showPrivacyOnboarding();
    if (wanted && !sheet_) sheet_ = new PrivacyOnboardingSheet(*context_.model, gate_, window());
    if (!sheet_) return;
    if (wanted && !sheet_->isVisible() && window()->isVisible()) {
        sheet_->open();
    } else if (!wanted && sheet_->isVisible()) {
        sheet_->accept();
    }
}

void WelcomeView::setAnimationsPaused(bool paused) {
    sidebar_->badge().setAnimationPaused(paused);
    mainContent_->setAnimationPaused(paused);
    mainContent_->dropZone().setAnimationPaused(paused);
}

void WelcomeView::accessibilityChanged() {
    sidebar_->badge().updatePulseAnimation();
    mainContent_->updateGradientAnimation();
    mainContent_->dropZone().updateDashAnimation();
    // Both backgrounds take their colour while painting, so they need a repaint even if no
    // animation changed.
    sidebar_->update();
    mainContent_->update();
}

}  // namespace mirl
