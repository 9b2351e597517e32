#pragma once

#include <memory>

#include "app/app_windows.h"
#include "settings/settings_window_factory.h"

namespace mirl {

// The settings window as the shell shows it from "Settings…".
class SettingsAppWindow : public AppWindow {
  public:
    void showWindow() override { controller_->showWindow(); }

  private:
    std::unique_ptr<LiquidSettingsWindowController> controller_ = makeSettingsWindowController();
};

}  // namespace mirl
