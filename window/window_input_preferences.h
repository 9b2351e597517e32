#pragma once
// The click, scroll and pinch settings a player window consults on every
// event. Each is read from the settings at its first use and read again
// when it changes; a changed amount is kept within its range (seek 1…5,
// volume and speed 1…4), while a first read takes the stored amount as it
// is. Toolkit-free; main thread.

#include <cstdint>
#include <optional>

#include "preferences/preference.h"

namespace mirl {

class WindowInputPreferences {
  public:
    Preference::SeekOption useExactSeek();
    std::int64_t relativeSeekAmount();
    std::int64_t volumeScrollAmount();
    std::int64_t playbackSpeedScrollAmount();
    Preference::MouseClickAction singleClickAction();
    Preference::MouseClickAction doubleClickAction();
    Preference::ScrollAction horizontalScrollAction();
    Preference::ScrollAction verticalScrollAction();
    Preference::PinchAction pinchAction();

    // Reads a changed setting again; false when the key is none of these.
    bool refresh(const Preference::Key& key);

  private:
    std::optional<Preference::SeekOption> useExactSeek_;
    std::optional<std::int64_t> relativeSeekAmount_;
    std::optional<std::int64_t> volumeScrollAmount_;
    std::optional<std::int64_t> playbackSpeedScrollAmount_;
    std::optional<Preference::MouseClickAction> singleClickAction_;
    std::optional<Preference::MouseClickAction> doubleClickAction_;
    std::optional<Preference::ScrollAction> horizontalScrollAction_;
    std::optional<Preference::ScrollAction> verticalScrollAction_;
    std::optional<Preference::PinchAction> pinchAction_;
};

}  // namespace mirl
