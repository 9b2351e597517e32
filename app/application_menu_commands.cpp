/*
 * Shows the initial window of the player that newPlayerCore returns.
 */
#include "app/application_menu_commands.h"

#include "player/player_core.h"

namespace mirl {

void ApplicationMenuCommands::menuNewWindow() {
    PlayerCore::newPlayerCore().initialWindow().showWindow();
}

}  // namespace mirl
