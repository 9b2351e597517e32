#pragma once

namespace mirl {

// Application menu commands that act on the players rather than on one
// window. Main thread.
namespace ApplicationMenuCommands {

// Shows the welcome window of an idle player, made anew only when every
// player is busy.
void menuNewWindow();

}  // namespace ApplicationMenuCommands

}  // namespace mirl
