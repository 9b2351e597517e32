/*
 * Turns stored playback properties into one subtitle look. A shared table ties each preference key
 * to its property and value kind, and the name test searches that table. Building the look starts
 * from a default SubtitleStyle and overwrites a field when the store holds a value of the expected
 * type that passes the field's check. The property names are spelled out again there, so a new
 * table row also needs its own read.
 */
#include "player/subtitle_style_options.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace mirl::SubtitleStyleOptions {

namespace {

using Key = Preference::Key;

// Null stands both for a missing property and for one holding another type, so callers keep the
// default in either case. The pointer leads into the store and lasts no longer than that entry.
template <class T>
const T* find(const PlaybackPropertyStore& properties, const char* name) {
    const auto found = properties.find(name);
    return found == properties.end() ? nullptr : std::get_if<T>(&found->second);
}

// Text that does not parse as a colour leaves the passed colour as it was, so the default survives
// a bad string.
void readColor(const PlaybackPropertyStore& properties, const char* name, PlaybackColor& color) {
    if (const auto* text = find<std::string>(properties, name)) {
        if (const auto parsed = PlaybackColor::fromPlaybackColorString(*text)) color = *parsed;
    }
}

}  // namespace

const std::vector<Option>& options() {
    // Built on the first call and shared after that, so references to the rows stay valid.
    static const std::vector<Option> table = {
        {&Key::subTextFont, "sub-font", Kind::text},
        {&Key::subTextSize, "sub-font-size", Kind::number},
        {&Key::subBold, "sub-bold", Kind::flag},
        {&Key::subItalic, "sub-italic", Kind::flag},
        {&Key::subTextColorString, "sub-color", Kind::text},
        {&Key::subBgColorString, "sub-back-color", Kind::text},
        {&Key::subBorderColorString, "sub-border-color", Kind::text},
        {&Key::subBorderSize, "sub-border-size", Kind::number},
        {&Key::subAlignX, "sub-align-x", Kind::number},
        {&Key::subAlignY, "sub-align-y", Kind::number},
        {&Key::subMarginX, "sub-margin-x", Kind::number},
        {&Key::subMarginY, "sub-margin-y", Kind::number},
        {&Key::subShadowSize, "sub-shadow-offset", Kind::number},
        {&Key::subShadowColorString, "sub-shadow-color", Kind::text},
        {&Key::subSpacing, "sub-spacing", Kind::number},
        {&Key::subScaleWithWindow, "sub-scale-with-window", Kind::flag},
    };
    return table;
}

bool isStyleProperty(const std::string& name) {
    // Compares the characters, not the pointers; the whole name must match, case included.
    return std::any_of(options().begin(), options().end(),
                       [&](const Option& option) { return name == option.property; });
}

SubtitleStyle style(const PlaybackPropertyStore& properties) {
    SubtitleStyle style;
    if (const auto* font = find<std::string>(properties, "sub-font"); font && !font->empty())
        style.fontName = *font;
    if (const auto* size = find<double>(properties, "sub-font-size"); size && *size > 0)
        style.fontSize = *size;
    if (const auto* bold = find<bool>(properties, "sub-bold")) style.bold = *bold;
    if (const auto* italic = find<bool>(properties, "sub-italic")) style.italic = *italic;
    readColor(properties, "sub-color", style.textColor);
    readColor(properties, "sub-back-color", style.backgroundColor);
    readColor(properties, "sub-border-color", style.borderColor);
    // Zero is accepted here, unlike for the font size; a negative width keeps the default.
    if (const auto* border = find<double>(properties, "sub-border-size"); border && *border >= 0)
        style.borderSize = *border;
    // An alignment out of range keeps the usual place.
    const auto alignment = [&](const char* name) -> std::optional<int> {
        const auto* value = find<double>(properties, name);
        // The range is tested before rounding: 1.6 becomes 2, but 2.4 is refused instead of being
        // rounded down to 2.
        if (!value || *value < 0 || *value > 2) return std::nullopt;
        return static_cast<int>(std::lround(*value));
    };
    if (const auto x = alignment("sub-align-x"))
        style.alignX = static_cast<SubtitleStyle::AlignX>(*x);
    if (const auto y = alignment("sub-align-y"))
        style.alignY = static_cast<SubtitleStyle::AlignY>(*y);
    if (const auto* margin = find<double>(properties, "sub-margin-x"); margin && *margin >= 0)
        style.marginX = *margin;
    if (const auto* margin = find<double>(properties, "sub-margin-y"); margin && *margin >= 0)
        style.marginY = *margin;
    readColor(properties, "sub-shadow-color", style.shadowColor);
    if (const auto* shadow = find<double>(properties, "sub-shadow-offset"); shadow && *shadow >= 0)
        style.shadowSize = *shadow;
    // Spacing has no range check, so negative values pass through.
    if (const auto* spacing = find<double>(properties, "sub-spacing")) style.spacing = *spacing;
    if (const auto* scales = find<bool>(properties, "sub-scale-with-window"))
        style.scaleWithWindow = *scales;
    return style;
}

}  // namespace mirl::SubtitleStyleOptions
