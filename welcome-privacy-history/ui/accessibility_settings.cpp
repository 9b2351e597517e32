/*
 * Supplies the standard settings as closures that ask AccessibilityPreferences on each call, so no
 * value is fixed at creation.
 */
#include "welcome-privacy-history/ui/accessibility_settings.h"

#include "preferences/accessibility_preferences.h"

namespace mirl {

AccessibilitySettings AccessibilitySettings::standard() {
    return {.reduceMotion = [] { return AccessibilityPreferences::animationsDisabled(); },
            .reduceTransparency =
                [] { return AccessibilityPreferences::transparencyReductionEnabled(); }};
}

}  // namespace mirl
