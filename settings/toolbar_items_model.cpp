/*
 * Turns the integers of the toolbar setting into button kinds and back, and decides what may be
 * dropped on the row and where. Stored and default lists pass through one decoder, so the same
 * filtering applies to both. Nothing is cached here: each read or write goes straight to
 * Preference.
 */
#include "settings/toolbar_items_model.h"

#include <algorithm>
#include <cmath>

#include "preferences/preference.h"

namespace mirl {

namespace {

std::vector<ToolbarItemsModel::Button> buttonsOf(const std::optional<Preference::Value>& value) {
    std::vector<ToolbarItemsModel::Button> buttons;
    if (!value) return buttons;
    const auto integers = value->toIntegerArray();
    if (!integers) return buttons;
    for (std::int64_t raw : *integers) {
        if (auto kind = ToolbarItemsModel::button(raw)) buttons.push_back(*kind);
    }
    return buttons;
}

}  // namespace

std::optional<ToolbarItemsModel::Button> ToolbarItemsModel::button(std::int64_t rawValue) {
    switch (rawValue) {
        case 0:
            return Button::settings;
        case 2:
            return Button::fullScreen;
        case 4:
            return Button::subTrack;
        default:
            return std::nullopt;
    }
}

std::vector<ToolbarItemsModel::Button> ToolbarItemsModel::storedButtons() {
    return buttonsOf(Preference::value(Preference::Key::controlBarToolbarButtons));
}

std::vector<ToolbarItemsModel::Button> ToolbarItemsModel::defaultButtons() {
    return buttonsOf(Preference::defaultValue(Preference::Key::controlBarToolbarButtons));
}

void ToolbarItemsModel::store(const std::vector<Button>& buttons) {
    std::vector<std::int64_t> raw;
    for (Button kind : buttons) raw.push_back(static_cast<std::int64_t>(kind));
    Preference::set(Preference::Value::integerArray(raw),
                    Preference::Key::controlBarToolbarButtons);
}

// The tests run left to right, so the kind is dereferenced only once it is known to exist. A row
// that already holds five buttons refuses even a valid new kind.
bool ToolbarItemsModel::acceptsNew(const std::vector<Button>& items, std::int64_t rawValue) {
    const auto kind = button(rawValue);
    return kind && std::find(items.begin(), items.end(), *kind) == items.end() &&
           items.size() < maximumItems;
}

std::size_t ToolbarItemsModel::dropIndex(double rowWidth, double x, std::size_t viewCount) {
    // Slots are counted from the right edge, so the index falls as the slot grows. With width 120
    // and 3 views, x = 100 gives slot 0 and index 2, while x = 30 gives slot 3 and index -1,
    // clamped to 0.
    const auto slot = static_cast<long>(std::floor((rowWidth - x) / slotWidth));
    const long index = static_cast<long>(viewCount) - slot - 1;
    return static_cast<std::size_t>(std::clamp(index, 0L, static_cast<long>(viewCount)));
}

}  // namespace mirl
