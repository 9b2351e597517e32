#pragma once

namespace mirl {

// The live-caption switch, the user default "liveCaptionsEnabled".
class LiveCaptionPreferences {
  public:
    static bool isEnabled();
    static void setEnabled(bool enabled);
};

}  // namespace mirl
