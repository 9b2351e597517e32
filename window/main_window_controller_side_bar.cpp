// The quick settings side bar, sliding in from the window's right edge.

#include <QVariantAnimation>
#include <algorithm>
#include <utility>

#include "controls/player_title_bar_view.h"
#include "foundation/notification_names.h"
#include "preferences/accessibility_preferences.h"
#include "window/main_window_controller.h"

namespace mirl {

// Opens, switches and closes the settings side bar, which commands reach through
// showSettingsSidebar. Panel and bar are built on first use by quickSettingView. showSideBar and
// hideSideBar set the animation state and then call slideSideBar, which moves sideBarOffset_
// between the bar's width (out of sight) and 0 (fully in) and has layOutOverlays place the bar.
// sideBarStatus_ changes only when a slide has ended.
void MainWindowController::addSideBarCommands() {
    for (const auto& [word, tab] :
         {std::pair{"video-panel", TabViewType::video},
          std::pair{"audio-panel", TabViewType::audio}, std::pair{"sub-panel", TabViewType::sub}}) {
        commandHandlers_.add(word, [this, tab = tab] {
            showSettingsSidebar(tab);
            return true;
        });
    }
}

// Returns null as long as there is no video area to hold the bar, so callers have to check.
QuickSettingViewController* MainWindowController::quickSettingView() {
    if (!quickSettings_ && videoArea_) {
        sideBar_ = new SideBarView(videoArea_);
        quickSettings_ = new QuickSettingViewController(player_, sideBar_);
        sideBar_->setPanel(quickSettings_);
    }
    return quickSettings_;
}

// Never builds the panel: one that was not opened yet has nothing to reload.
void MainWindowController::reloadQuickSettingsView() {
    if (quickSettings_ && quickSettings_->isViewLoaded()) quickSettings_->reload();
}

// A request during the closing slide is ignored, and one during the opening slide needs force.
// With the bar open, another tab is switched to in place, while the same tab closes the bar or,
// without hideIfAlreadyShown, leaves it as it is.
void MainWindowController::showSettingsSidebar(std::optional<TabViewType> tab, bool force,
                                               bool hideIfAlreadyShown) {
    if (sidebarAnimationState_ == UIAnimationState::willHide) return;
    if (sidebarAnimationState_ == UIAnimationState::willShow && !force) return;
    QuickSettingViewController* panel = quickSettingView();
    if (!panel) return;
    const TabViewType wanted = tab.value_or(TabViewType::video);
    if (sideBarStatus_ == SideBarViewType::settings) {
        if (panel->currentTab() != wanted) return panel->pleaseSwitchToTab(wanted);
        if (hideIfAlreadyShown) hideSideBar(true);
        return;
    }
    panel->pleaseSwitchToTab(wanted);
    showSideBar();
}

void MainWindowController::showSideBar() {
    if (!sideBar_ || !window_ || !videoArea_) return;
    sidebarAnimationState_ = UIAnimationState::willShow;
    // Four fifths of the window, at most 360: a window of 400 gives 320, one of 1280 gives 360.
    const int width = static_cast<int>(std::min(0.8 * window_->width(), 360.0));
    sideBar_->resize(width, videoArea_->height());
    // The panel's tabs sit below the title bar laid over the video.
    quickSettings_->setDownShift(controlBar_ ? PlayerTitleBarView::preferredHeight : 0);
    // An offset of the full width puts the bar just past the right edge. Laying out before show()
    // keeps it from appearing in its final place before the slide begins.
    sideBarOffset_ = width;
    layOutOverlays();
    sideBar_->show();
    slideSideBar(true, true);
}

void MainWindowController::hideSideBar(bool animate) {
    if (!sideBar_) return;
    // Set before the slide starts because its end compares the state with willHide and would
    // otherwise do nothing.
    sidebarAnimationState_ = UIAnimationState::willHide;
    slideSideBar(false, animate);
}

// The last request wins: a slide's end acts only while the state is still
// the one its start set.
void MainWindowController::slideSideBar(bool in, bool animate) {
    // Deleting the running slide keeps its end from being carried out. The new one starts from the
    // current offset, so closing a bar of 360 that stands at 120 runs from 120 to 360.
    if (sideBarSlide_) delete sideBarSlide_.data();
    const UIAnimationState expected = in ? UIAnimationState::willShow : UIAnimationState::willHide;
    const int width = sideBar_->width();
    const auto finish = [this, expected, in, width] {
        if (sidebarAnimationState_ != expected || !sideBar_) return;
        sideBarOffset_ = in ? 0 : width;
        layOutOverlays();
        if (!in) sideBar_->hide();
        sidebarAnimationState_ = in ? UIAnimationState::shown : UIAnimationState::hidden;
        setSideBarStatus(in ? SideBarViewType::settings : SideBarViewType::hidden);
    };
    // Without animation the same end step runs at once, so state, offset and status come out as
    // after a slide.
    if (!animate || AccessibilityPreferences::animationsDisabled()) return finish();
    auto* slide = new QVariantAnimation(sideBar_);
    sideBarSlide_ = slide;
    slide->setDuration(200);
    slide->setEasingCurve(QEasingCurve::InQuad);
    slide->setStartValue(sideBarOffset_);
    slide->setEndValue(in ? 0 : width);
    QObject::connect(slide, &QVariantAnimation::valueChanged, sideBar_,
                     [this](const QVariant& value) {
                         sideBarOffset_ = value.toInt();
                         layOutOverlays();
                     });
    QObject::connect(slide, &QVariantAnimation::finished, sideBar_, finish);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

// The status is stored first, so the toolbar update and the observers of the notification find the
// new value.
void MainWindowController::setSideBarStatus(SideBarViewType status) {
    sideBarStatus_ = status;
    updateOSCToolbarButtons();
    NotificationCenter::defaultCenter()->post(notification_names::mirlSidebarStatusChanged());
}

}  // namespace mirl
