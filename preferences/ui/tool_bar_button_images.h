#pragma once

#include <QIcon>

#include "preferences/preference_options.h"

namespace mirl::preference {

// The image of a control-bar toolbar button: the first of its symbol names
// the icon theme or the application's resources know, else a null icon (the
// button then shows its label; a missing image never stops the program).
// Main thread only.
QIcon image(ToolBarButton button);

}  // namespace mirl::preference
