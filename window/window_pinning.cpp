/*
 * Derives a window's level and desktop flags purely from the booleans passed in, so the caller
 * must ask again when one changes.
 */
#include "window/window_pinning.h"

namespace mirl {

int WindowPinning::windowLevel(bool ordinaryOnTop, bool enhancedPinned,
                               bool pinningSuspendedForFullScreen) {
    if (pinningSuspendedForFullScreen) return normalLevel;
    if (enhancedPinned) return floatingLevel;
    if (ordinaryOnTop) return onTopLevel;
    return normalLevel;
}

std::uint32_t WindowPinning::windowCollectionBehavior(bool enhancedPinned, bool useLegacyFullScreen,
                                                      bool pinningSuspendedForFullScreen) {
    // While pinning is suspended, a pinned window gets the flags of an unpinned one, chosen by the
    // full screen style.
    if (enhancedPinned && !pinningSuspendedForFullScreen) {
        return canJoinAllSpaces | transient | fullScreenAuxiliary;
    }
    return useLegacyFullScreen ? managed | fullScreenAuxiliary : managed | fullScreenPrimary;
}

}  // namespace mirl
