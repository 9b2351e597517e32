#pragma once
// The three settings of automatic subtitle loading, read afresh on every call.
#include <string>

namespace mirl::SubtitlePreferences {

// How subtitles are loaded automatically: 0 off, 1 by file name, 2 by file
// name and by series matching.
enum class AutoLoadAction : int { disabled = 0, playbackFuzzy = 1, mirl = 2 };

// A stored integer as an action: values outside 0...2 read as 2.
AutoLoadAction autoLoadActionFromRaw(long long raw);
inline bool shouldLoadSubsContainingVideoName(AutoLoadAction action) {
    return action != AutoLoadAction::disabled;
}
inline bool shouldLoadSubsMatchedByMirl(AutoLoadAction action) {
    return action == AutoLoadAction::mirl;
}

// "subAutoLoadMirl"; 2 when nothing is stored.
AutoLoadAction currentAutoLoadAction();
// "subAutoLoadPriorityString"; "" when nothing is stored.
std::string autoLoadPriorityString();
// "incognitoMode": whether privacy mode is on.
bool privacyModeEnabled();
// "subAutoLoadSearchPath"; "./*" when nothing is stored.
std::string autoLoadSearchPath();

}  // namespace mirl::SubtitlePreferences
