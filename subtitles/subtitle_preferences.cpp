/*
 * Reads the subtitle settings from the standard user defaults and supplies a fallback where
 * nothing is stored.
 */
#include "subtitles/subtitle_preferences.h"

#include "platform/defaults/user_defaults.h"

namespace mirl::SubtitlePreferences {

namespace {

using platform::defaults::UserDefaults;
using platform::defaults::Value;

}  // namespace

AutoLoadAction autoLoadActionFromRaw(long long raw) {
    // The range check comes first so that the cast yields only declared actions: 7 and -1 both
    // give mirl.
    if (raw < 0 || raw > 2) return AutoLoadAction::mirl;
    return static_cast<AutoLoadAction>(raw);
}

AutoLoadAction currentAutoLoadAction() {
    const std::optional<Value> value = UserDefaults::standard().object("subAutoLoadMirl");
    if (!value) return AutoLoadAction::mirl;
    // A stored value that has no integer reading counts as 0, disabled, unlike a missing one,
    // which gives mirl.
    return autoLoadActionFromRaw(value->toInteger().value_or(0));
}

std::string autoLoadPriorityString() {
    return UserDefaults::standard().string("subAutoLoadPriorityString").value_or("");
}

bool privacyModeEnabled() { return UserDefaults::standard().boolValue("incognitoMode"); }

std::string autoLoadSearchPath() {
    return UserDefaults::standard().string("subAutoLoadSearchPath").value_or("./*");
}

}  // namespace mirl::SubtitlePreferences
