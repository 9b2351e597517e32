/*
 * Implements the option helpers that are not templates: window ratios, subtitle loading
 * predicates, localised labels and the conversion of older stored integers. The label functions
 * build a key first and then look it up with a fallback text. The migration functions work on raw
 * integers and rely on optionFromRawValue to reject numbers that name no case.
 */
#include "preferences/preference_options.h"

#include <string>

#include "foundation/localization.h"

namespace mirl::preference {

double ratio(ResizeWindowOption option) {
    switch (option) {
        case ResizeWindowOption::halfSize:
            return 0.5;
        case ResizeWindowOption::normalSize:
            return 1.0;
        case ResizeWindowOption::oneAndHalfSize:
            return 1.5;
        case ResizeWindowOption::doubleSize:
            return 2.0;
        case ResizeWindowOption::fitScreen:
            break;
    }
    // Reached by fitScreen and by a value outside the enum; callers must test for the negative
    // result before multiplying.
    return -1.0;
}

// The levels build on each other: mirl satisfies this test and the next one, playbackFuzzy only
// this one.
bool shouldLoadSubsContainingVideoName(MirlAutoLoadAction action) {
    return action == MirlAutoLoadAction::playbackFuzzy || action == MirlAutoLoadAction::mirl;
}

bool shouldLoadSubsMatchedByMirl(MirlAutoLoadAction action) {
    return action == MirlAutoLoadAction::mirl;
}

std::string_view localizationKey(ToolBarButton button) {
    switch (button) {
        case ToolBarButton::settings:
            return "osc_toolbar.settings";
        case ToolBarButton::fullScreen:
            return "osc_toolbar.full_screen";
        case ToolBarButton::subTrack:
            return "osc_toolbar.sub_track";
    }
    return {};
}

std::string localizationKey(GaplessAudioOption option) {
    return "gaplessAudio." + std::string(description(option));
}

std::string localizedDescription(ToolBarButton button) {
    const std::string key(localizationKey(button));
    // "osc_toolbar.full_screen" falls back to "full_screen". With an empty key rfind gives npos,
    // which wraps to 0 when 1 is added, so substr stays in range.
    return Localization::string(key, key.substr(key.rfind('.') + 1));
}

std::string localizedDescription(GaplessAudioOption option) {
    return Localization::string(localizationKey(option), std::string(description(option)));
}

// Run this once per stored value: 5 becomes 4 (abLoop), and a second pass would turn that 4 into 0
// (none).
std::int64_t migrateMouseClickRawValue(std::int64_t oldRawValue) {
    if (oldRawValue == 4) return 0;
    if (oldRawValue >= 5) return oldRawValue - 1;
    return oldRawValue;
}

std::optional<MouseClickAction> mouseClickActionFromMigratedRawValue(std::int64_t oldRawValue) {
    return optionFromRawValue<MouseClickAction>(migrateMouseClickRawValue(oldRawValue));
}

std::optional<ToolBarButton> toolBarButtonFromMigratedRawValue(std::int64_t raw) {
    return optionFromRawValue<ToolBarButton>(raw);
}

std::optional<std::int64_t> migrateToolbarButtonRawValue(std::int64_t raw) {
    if (toolBarButtonFromMigratedRawValue(raw)) return raw;
    return std::nullopt;
}

std::vector<std::int64_t> migrateToolbarButtonRawValues(const std::vector<std::int64_t>& raws) {
    std::vector<std::int64_t> kept;
    // Order and duplicates are kept: {4, 7, 0} becomes {4, 0}.
    for (const auto raw : raws) {
        if (const auto migrated = migrateToolbarButtonRawValue(raw)) kept.push_back(*migrated);
    }
    return kept;
}

}  // namespace mirl::preference
