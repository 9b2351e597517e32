#pragma once

#include <memory>

#include "settings/liquid_settings_window_controller.h"

namespace mirl {

// The application's settings window with its eight panes: General,
// Interface, Video/Audio, Subtitles, Network, Control, Key Bindings and
// Utilities. Registers the panes' English texts on first use. The panes
// reach the shell through ApplicationCommands.
std::unique_ptr<LiquidSettingsWindowController> makeSettingsWindowController();

}  // namespace mirl
