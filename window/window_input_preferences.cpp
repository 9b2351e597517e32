/*
 * Caches the input settings in optionals, where an empty one means not read yet. The getters fill
 * their optional on first use and then answer from it, so a changed setting is seen only after
 * refresh() is called with its key. Options are merely emptied there, but amounts are read at
 * once, because only that path applies their range.
 */
#include "window/window_input_preferences.h"

#include <algorithm>

namespace mirl {

namespace {

using Key = Preference::Key;

// `value` is the member itself, taken by reference, so the read is stored for later calls.
template <typename T>
T cached(std::optional<T>& value, const Key& key) {
    if (!value) value = Preference::enumValue<T>(key);
    return *value;
}

// Takes the stored number without limiting it: a stored 9 for the seek amount is returned as 9 on
// a first read, but as 5 once refresh() has run for that key.
std::int64_t cachedAmount(std::optional<std::int64_t>& value, const Key& key) {
    if (!value) value = Preference::integer(key);
    return *value;
}

}  // namespace

Preference::SeekOption WindowInputPreferences::useExactSeek() {
    return cached(useExactSeek_, Key::useExactSeek);
}

std::int64_t WindowInputPreferences::relativeSeekAmount() {
    return cachedAmount(relativeSeekAmount_, Key::relativeSeekAmount);
}

std::int64_t WindowInputPreferences::volumeScrollAmount() {
    return cachedAmount(volumeScrollAmount_, Key::volumeScrollAmount);
}

std::int64_t WindowInputPreferences::playbackSpeedScrollAmount() {
    return cachedAmount(playbackSpeedScrollAmount_, Key::playbackSpeedScrollAmount);
}

Preference::MouseClickAction WindowInputPreferences::singleClickAction() {
    return cached(singleClickAction_, Key::singleClickAction);
}

Preference::MouseClickAction WindowInputPreferences::doubleClickAction() {
    return cached(doubleClickAction_, Key::doubleClickAction);
}

Preference::ScrollAction WindowInputPreferences::horizontalScrollAction() {
    return cached(horizontalScrollAction_, Key::horizontalScrollAction);
}

Preference::ScrollAction WindowInputPreferences::verticalScrollAction() {
    return cached(verticalScrollAction_, Key::verticalScrollAction);
}

Preference::PinchAction WindowInputPreferences::pinchAction() {
    return cached(pinchAction_, Key::pinchAction);
}

bool WindowInputPreferences::refresh(const Key& key) {
    // The lower bound is 1 for each amount, so a changed setting of 0 becomes 1 and a scroll
    // amount of 7 becomes 4.
    const auto clamped = [&key](std::int64_t high) {
        return std::clamp<std::int64_t>(Preference::integer(key), 1, high);
    };
    // An option is read again at its next use.
    if (key == Key::useExactSeek) {
        useExactSeek_.reset();
    } else if (key == Key::relativeSeekAmount) {
        relativeSeekAmount_ = clamped(5);
    } else if (key == Key::volumeScrollAmount) {
        volumeScrollAmount_ = clamped(4);
    } else if (key == Key::playbackSpeedScrollAmount) {
        playbackSpeedScrollAmount_ = clamped(4);
    } else if (key == Key::singleClickAction) {
        singleClickAction_.reset();
    } else if (key == Key::doubleClickAction) {
        doubleClickAction_.reset();
    } else if (key == Key::horizontalScrollAction) {
        horizontalScrollAction_.reset();
    } else if (key == Key::verticalScrollAction) {
        verticalScrollAction_.reset();
    } else if (key == Key::pinchAction) {
        pinchAction_.reset();
    } else {
        // A key that is not handled here leaves the whole cache as it was.
        return false;
    }
    return true;
}

}  // namespace mirl
