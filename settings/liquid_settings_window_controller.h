#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "platform/defaults/user_defaults.h"
#include "settings/preference_view_controller.h"
#include "settings/settings_nav_model.h"

class QScrollArea;

namespace mirl {

class LiquidSettingsSidebar;

// The settings window: the sidebar of panes on the left and the selected
// pane, scrolled, on the right. Its frame is kept under
// "MirlPreferenceWindowV3"; it follows the theme setting while open. Each
// pane's view loads the first time it is shown. Main thread only.
class LiquidSettingsWindowController {
  public:
    static constexpr const char* frameAutosaveName = "MirlPreferenceWindowV3";

    LiquidSettingsWindowController(std::vector<std::unique_ptr<PreferenceViewController>> panes,
                                   std::function<void()> showPrivacyCenter = {});
    ~LiquidSettingsWindowController();

    // Shows the window (the first time with the selected pane), raised and
    // active. A window shown again keeps the pane shown last.
    void showWindow();
    void showPane(std::size_t index);

    QWidget* window() const { return window_; }
    SettingsNavModel& navModel() { return *navModel_; }
    LiquidSettingsSidebar& sidebar() const { return *sidebar_; }
    QScrollArea& paneScrollView() const { return *paneScrollView_; }
    PreferenceViewController* currentVC() const { return currentVC_; }
    const std::vector<std::unique_ptr<PreferenceViewController>>& viewControllers() const {
        return viewControllers_;
    }

  private:
    class Window;
    void buildLayout();
    void resetPaneScrollPosition();
    void updateAppearance();
    void saveFrame();
    void restoreFrame();

    std::vector<std::unique_ptr<PreferenceViewController>> viewControllers_;
    std::unique_ptr<SettingsNavModel> navModel_;
    QPointer<QWidget> window_;
    QWidget* paneContainer_ = nullptr;
    QScrollArea* paneScrollView_ = nullptr;
    LiquidSettingsSidebar* sidebar_ = nullptr;
    PreferenceViewController* currentVC_ = nullptr;
    std::function<void()> showPrivacyCenter_;
    platform::defaults::UserDefaults::Observation themeObservation_;
    std::shared_ptr<LiquidSettingsWindowController*> self_ =
        std::make_shared<LiquidSettingsWindowController*>(this);
};

}  // namespace mirl
