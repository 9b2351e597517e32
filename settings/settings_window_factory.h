#pragma once

#include <memory>

#include "settings/liquid_settings_window_controller.h"
#include "settings/settings_shell_actions.h"

namespace mirl {

// The application's settings window with its eight panes: General,
// Interface, Video/Audio, Subtitles, Network, Control, Key Bindings and
// Utilities. Registers the panes' English texts on first use.
std::unique_ptr<LiquidSettingsWindowController> makeSettingsWindowController(
    SettingsShellActions actions);

}  // namespace mirl
