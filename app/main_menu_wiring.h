#pragma once

#include <memory>

#include "app/menu_controller.h"

namespace mirl {

class AppSession;

// The main menu of the running application: its commands wired to the
// session, the players and the desktop (dialogs, the trash, the file
// manager), shown in a bar at the top of every player window (or in the
// desktop's global menu bar) with its shortcuts acting there, and
// the session told to switch it off at quit and to give it each new set of
// key bindings.
namespace MainMenuWiring {

std::unique_ptr<MenuController> make(AppSession& session);

}  // namespace MainMenuWiring

}  // namespace mirl
