/*
 * Defines the application's shared notification names as functions that each hand out one
 * long-lived object. A macro writes the accessors; each builds its name on the first call and
 * returns the same reference from then on, so using one does not depend on the order in which
 * other files' globals are initialised. all() gathers the addresses of these same objects in the
 * order of the definitions. A new name needs a macro line here, a declaration in the header and an
 * entry in all().
 */
#include "foundation/notification_names.h"

namespace mirl::notification_names {

// The static is a reference to a heap object that is not deleted, so no destructor runs at exit
// and code running during shutdown can still use the name. Initialising a local static is
// thread-safe in C++, so concurrent first callers get the same object.
#define MIRL_NOTIFICATION(function, text)                                  \
    const NotificationName& function() {                                   \
        static const NotificationName& name = *new NotificationName(text); \
        return name;                                                       \
    }

// Function and text are passed separately because their first letters differ in places:
// mirlVfChanged() has the text "MirlVfChanged", but mirlVIDChanged() has "mirlVIDChanged".
// Deriving the text from the function name would change the first kind.
MIRL_NOTIFICATION(mirlMainWindowChanged, "MirlMainWindowChanged")
MIRL_NOTIFICATION(mirlTracklistChanged, "MirlTracklistChanged")
MIRL_NOTIFICATION(mirlVIDChanged, "mirlVIDChanged")
MIRL_NOTIFICATION(mirlAIDChanged, "mirlAIDChanged")
MIRL_NOTIFICATION(mirlSIDChanged, "mirlSIDChanged")
MIRL_NOTIFICATION(mirlMediaTitleChanged, "MirlMediaTitleChanged")
MIRL_NOTIFICATION(mirlVfChanged, "MirlVfChanged")
MIRL_NOTIFICATION(mirlAfChanged, "MirlAfChanged")
MIRL_NOTIFICATION(mirlKeyBindingInputChanged, "MirlKeyBindingInputChanged")
MIRL_NOTIFICATION(mirlFileLoaded, "MirlFileLoaded")
MIRL_NOTIFICATION(mirlHistoryUpdated, "MirlHistoryUpdated")
MIRL_NOTIFICATION(mirlLegacyFullScreen, "MirlLegacyFullScreen")
MIRL_NOTIFICATION(mirlGlobalKeyBindingsChanged, "mirlGlobalKeyBindingsChanged")
MIRL_NOTIFICATION(mirlKeyBindingChanged, "mirlKeyBindingChanged")
MIRL_NOTIFICATION(mirlPlayerStopped, "mirlPlayerStopped")
MIRL_NOTIFICATION(mirlPlayerShutdown, "mirlPlayerShutdown")
MIRL_NOTIFICATION(mirlPlaySliderLoopKnobChanged, "mirlPlaySliderLoopKnobChanged")
MIRL_NOTIFICATION(mirlSecondSubVisibilityChanged, "mirlSecondSubVisibilityChanged")
MIRL_NOTIFICATION(mirlSubVisibilityChanged, "mirlSubVisibilityChanged")
MIRL_NOTIFICATION(mirlHistoryTaskFinished, "mirlHistoryTaskFinished")
MIRL_NOTIFICATION(mirlPrivacyCleanupFinished, "mirlPrivacyCleanupFinished")
MIRL_NOTIFICATION(mirlFullscreenChanged, "mirlFullscreenChanged")
MIRL_NOTIFICATION(mirlSidebarStatusChanged, "mirlSidebarStatusChanged")

#undef MIRL_NOTIFICATION

const std::vector<const NotificationName*>& all() {
    // The first call also creates each name not used before. The entries point at the accessors'
    // own objects, so none is null and none goes stale. The compiler does not notice a name left
    // out here.
    static const auto& names =
        *new std::vector<const NotificationName*>{&mirlMainWindowChanged(),
                                                  &mirlTracklistChanged(),
                                                  &mirlVIDChanged(),
                                                  &mirlAIDChanged(),
                                                  &mirlSIDChanged(),
                                                  &mirlMediaTitleChanged(),
                                                  &mirlVfChanged(),
                                                  &mirlAfChanged(),
                                                  &mirlKeyBindingInputChanged(),
                                                  &mirlFileLoaded(),
                                                  &mirlHistoryUpdated(),
                                                  &mirlLegacyFullScreen(),
                                                  &mirlGlobalKeyBindingsChanged(),
                                                  &mirlKeyBindingChanged(),
                                                  &mirlPlayerStopped(),
                                                  &mirlPlayerShutdown(),
                                                  &mirlPlaySliderLoopKnobChanged(),
                                                  &mirlSecondSubVisibilityChanged(),
                                                  &mirlSubVisibilityChanged(),
                                                  &mirlHistoryTaskFinished(),
                                                  &mirlPrivacyCleanupFinished(),
                                                  &mirlFullscreenChanged(),
                                                  &mirlSidebarStatusChanged()};
    return names;
}

}  // namespace mirl::notification_names
