#pragma once

#include "app/mpris_service.h"

namespace mirl {

class AppSession;

// What the media controls' root and player requests do in the running
// application: raise the last active player's window, quit the session,
// open a URI (a mirl:// link as the desktop hands it over, any other as a
// file or stream), and the volume of the last active player. Main thread
// only; the session outlives the service.
MprisService::Actions mprisSessionActions(AppSession& session);

}  // namespace mirl
