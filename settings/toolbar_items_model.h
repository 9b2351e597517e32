#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "preferences/preference_options.h"

namespace mirl {

// The rules of the toolbar sheet's current row, apart from its widgets:
// which drops it accepts, where a drop lands, and the default list.
class ToolbarItemsModel {
  public:
    using Button = preference::ToolBarButton;
    static constexpr int slotWidth = 24;
    static constexpr std::size_t maximumItems = 5;

    // The kind an integer names; none for any other integer.
    static std::optional<Button> button(std::int64_t rawValue);
    // The stored toolbar: empty when the setting is not an integer array;
    // unknown values dropped.
    static std::vector<Button> storedButtons();
    // The registered default.
    static std::vector<Button> defaultButtons();
    static void store(const std::vector<Button>& buttons);

    // Whether a new button of that raw value may be added to `items`.
    static bool acceptsNew(const std::vector<Button>& items, std::int64_t rawValue);
    // Where a drop at `x` (row coordinates) inserts among `viewCount` views.
    static std::size_t dropIndex(double rowWidth, double x, std::size_t viewCount);
};

}  // namespace mirl
