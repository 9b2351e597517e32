#pragma once

namespace mirl {

// Live captions in the application: every new player's caption engine
// talks to the service the settings name, reads handed-off media through
// the hand-off proxy, and audio files an earlier run left are removed.
void installLiveCaptions();
// Before the hand-off proxy goes away.
void uninstallLiveCaptions();

}  // namespace mirl
