#pragma once
// The tags main-menu items carry: which of the items that share one action
// was chosen. Each enumeration is the tags of one such group; the numbers
// are the ones the items keep in their tag, and a tag outside a group's
// values (a key binding's copy of another item, say) does nothing there.

namespace mirl::menu_tag {

// Open… and Open URL… against their alternatives, which open a new window.
enum class Open : int { thisWindow = 0, newWindow = 1 };

// Step forward or backward: by the seek amount, or by one frame.
enum class Step : int { forward = 0, backward = 1 };

// The speed items: a factor of the current speed, or back to normal.
enum class Speed : int { change = 0, reset = 5 };

// The window-size items. Normal size in pixels is an item of its own but
// resizes nothing.
enum class WindowSize : int {
    half = 0,
    normal = 1,
    normalInPixels = -1,
    doubleSize = 2,
    fitToScreen = 3,
    smaller = 10,
    bigger = 11,
};

// The next-track items.
enum class CycleTrack : int { audio = 0, subtitles = 1 };

// The subtitle text-size items.
enum class TextSize : int { reset = 0, bigger = 1, smaller = -1 };

// The tag an item of the group keeps.
template <typename Tag>
constexpr int value(Tag tag) {
    return static_cast<int>(tag);
}

}  // namespace mirl::menu_tag
