#include "live-captions/live_caption_preferences.h"

#include "preferences/preference.h"

namespace mirl {

bool LiveCaptionPreferences::isEnabled() {
    return Preference::boolValue(Preference::Key::liveCaptionsEnabled);
}

void LiveCaptionPreferences::setEnabled(bool enabled) {
    Preference::set(Preference::Value(enabled), Preference::Key::liveCaptionsEnabled);
}

}  // namespace mirl
