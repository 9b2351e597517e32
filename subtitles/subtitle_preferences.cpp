#include "subtitles/subtitle_preferences.h"

namespace mirl::SubtitlePreferences {

AutoLoadAction autoLoadActionFromRaw(long long raw) {
    if (raw < 0 || raw > 2) return AutoLoadAction::mirl;
    return static_cast<AutoLoadAction>(raw);
}

}  // namespace mirl::SubtitlePreferences
