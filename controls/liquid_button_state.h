#pragma once

#include <optional>
#include <string>

namespace mirl {

// The look of one bar button: its symbol, its label (tool tip and
// accessibility label), whether it acts, whether a toggle is on (none: not
// a toggle) and whether it is hidden.
struct LiquidButtonState {
    std::string icon;
    std::string label;
    bool enabled = true;
    std::optional<bool> selected;
    bool hidden = false;

    bool operator==(const LiquidButtonState&) const = default;

    // The alpha of the symbol's tint: a selected button draws on the accent
    // chip (1.0, or 0.75 when disabled); otherwise 1.0 under the pointer or
    // pressed, 0.86 enabled, 0.35 disabled.
    static double tintAlpha(bool enabled, std::optional<bool> selected, bool highlighted) {
        if (selected.value_or(false)) return enabled ? 1.0 : 0.75;
        if (!enabled) return 0.35;
        return highlighted ? 1.0 : 0.86;
    }

    // "On" or "Off" for a toggle, nothing otherwise.
    static std::optional<std::string> accessibilityValue(std::optional<bool> selected) {
        if (!selected) return std::nullopt;
        return *selected ? "On" : "Off";
    }
};

}  // namespace mirl
