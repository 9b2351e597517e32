#include "controls/quick_setting_view_controller.h"

#include "player/player_core.h"

namespace mirl {

QuickSettingViewController::QuickSettingViewController(PlayerCore& player, QWidget* parent)
    : QWidget(parent), player_(player) {}

QuickSettingViewController::~QuickSettingViewController() = default;

void QuickSettingViewController::loadView() {
    if (loaded_) return;
    loaded_ = true;
    if (pendingSwitchRequest_) {
        const TabViewType tab = *pendingSwitchRequest_;
        pendingSwitchRequest_.reset();
        switchToTab(tab);
    }
}

void QuickSettingViewController::setDownShift(double downShift) { downShift_ = downShift; }

void QuickSettingViewController::pleaseSwitchToTab(TabViewType tab) {
    if (loaded_) {
        switchToTab(tab);
    } else {
        pendingSwitchRequest_ = tab;
    }
}

void QuickSettingViewController::switchToTab(TabViewType tab) {
    if (!loaded_) return;
    currentTab_ = tab;
    reload();
}

void QuickSettingViewController::reload() {}

void QuickSettingViewController::updateControlsState() {}

void QuickSettingViewController::setHdrAvailability(bool available) {
    player_.info().hdrAvailable = available;
}

void QuickSettingViewController::showSubChooseMenu(QWidget*, bool) {}

void QuickSettingViewController::showEvent(QShowEvent* event) {
    loadView();
    QWidget::showEvent(event);
    updateControlsState();
}

}  // namespace mirl
