#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/logger.h"

// The settings that choose one of several behaviours. Each is stored as the
// integer of its case (integers missing from a type name no case of it).
// OptionTraits gives, per type, its cases in declaration order with the text
// used in logs, and the stand-in for a stored integer that names no case.
// Cases the language reserves are spelled out: "auto" is `automatic`.
namespace mirl::preference {

// These integers are what users' stored settings contain, so changing the number of an existing
// case changes the meaning of values already saved.
enum class ActionAfterLaunch : std::int64_t { welcomeWindow = 0, openPanel = 1, none = 2 };
// 1 is unused, so a stored 1 reads as no case and enumValue() then gives speed.
enum class ArrowButtonAction : std::int64_t { speed = 0, seek = 2 };
enum class OSCPosition : std::int64_t { floating = 0, top = 1, bottom = 2 };
enum class PinchAction : std::int64_t { windowSize = 0, fullscreen = 1, none = 2 };
enum class SeekOption : std::int64_t { relative = 0, exact = 1, automatic = 2 };
// An integer can mean different actions in the two click numberings: 5 is resetSpeed here but was
// abLoop before. Which numbering a stored value follows must be known before it is decoded.
enum class MouseClickAction : std::int64_t {
    none = 0,
    fullscreen = 1,
    pause = 2,
    hideOSC = 3,
    abLoop = 4,
    resetSpeed = 5
};
// 3 is skipped, so playbackSpeed must keep its explicit 4.
enum class ScrollAction : std::int64_t { volume = 0, seek = 1, none = 2, playbackSpeed = 4 };
enum class Theme : std::int64_t { dark = 0, light = 2, system = 4 };
enum class GaplessAudioOption : std::int64_t { no = 0, weak = 1, yes = 2 };
enum class HardwareDecoderOption : std::int64_t { no = 0, automatic = 1, autoCopy = 2 };
enum class MirlAutoLoadAction : std::int64_t { disabled = 0, playbackFuzzy = 1, mirl = 2 };
enum class ReplayGainOption : std::int64_t { no = 0, track = 1, album = 2 };
// The integers are positions in a list of choices, not factors: 2 means normal size, while
// doubleSize is 4. Use ratio() to get the factor.
enum class ResizeWindowOption : std::int64_t {
    fitScreen = 0,
    halfSize = 1,
    normalSize = 2,
    oneAndHalfSize = 3,
    doubleSize = 4
};
enum class ResizeWindowTiming : std::int64_t { always = 0, onlyWhenOpen = 1, never = 2 };
enum class SubAlignX : std::int64_t { left = 0, center = 1, right = 2 };
enum class SubAlignY : std::int64_t { top = 0, center = 1, bottom = 2 };
// yes and no are not 0 and 1 in this type: no is 4, so the integer cannot be treated as a flag.
enum class SubOverrideLevel : std::int64_t { yes = 0, force = 1, strip = 2, scale = 3, no = 4 };
enum class ToneMappingAlgorithmOption : std::int64_t {
    automatic = 0,
    clip = 1,
    mobius = 2,
    reinhard = 3,
    hable = 4,
    bt2390 = 5,
    gamma = 6,
    linear = 7
};
// A toolbar setting stores a list of these integers, and the numbers 1 and 3 between the cases
// name no button.
enum class ToolBarButton : std::int64_t { settings = 0, fullScreen = 2, subTrack = 4 };

// Declared without a body, so using the lookup templates with a type that has no specialisation
// fails to compile.
template <typename T>
struct OptionTraits;

// The array size has to match the number of entries. If it is too large, the rest are filled with
// zero-valued pairs with empty text, which allCases() would return as extra cases.
template <>
struct OptionTraits<ActionAfterLaunch> {
    static constexpr ActionAfterLaunch defaultValue = ActionAfterLaunch::welcomeWindow;
    static constexpr std::array<std::pair<ActionAfterLaunch, std::string_view>, 3> cases{
        {{ActionAfterLaunch::welcomeWindow, "welcomeWindow"},
         {ActionAfterLaunch::openPanel, "openPanel"},
         {ActionAfterLaunch::none, "none"}}};
};

template <>
struct OptionTraits<ArrowButtonAction> {
    static constexpr ArrowButtonAction defaultValue = ArrowButtonAction::speed;
    // The table, not the enum's numeric range, decides what is valid, which is how gaps such as 1
    // are rejected.
    static constexpr std::array<std::pair<ArrowButtonAction, std::string_view>, 2> cases{
        {{ArrowButtonAction::speed, "speed"}, {ArrowButtonAction::seek, "seek"}}};
};

template <>
struct OptionTraits<OSCPosition> {
    static constexpr OSCPosition defaultValue = OSCPosition::floating;
    static constexpr std::array<std::pair<OSCPosition, std::string_view>, 3> cases{
        {{OSCPosition::floating, "floating"},
         {OSCPosition::top, "top"},
         {OSCPosition::bottom, "bottom"}}};
};

template <>
struct OptionTraits<PinchAction> {
    static constexpr PinchAction defaultValue = PinchAction::windowSize;
    static constexpr std::array<std::pair<PinchAction, std::string_view>, 3> cases{
        {{PinchAction::windowSize, "windowSize"},
         {PinchAction::fullscreen, "fullscreen"},
         {PinchAction::none, "none"}}};
};

template <>
struct OptionTraits<SeekOption> {
    static constexpr SeekOption defaultValue = SeekOption::relative;
    // The text of automatic is "auto", so log output and the C++ name differ for this case.
    static constexpr std::array<std::pair<SeekOption, std::string_view>, 3> cases{
        {{SeekOption::relative, "relative"},
         {SeekOption::exact, "exact"},
         {SeekOption::automatic, "auto"}}};
};

template <>
struct OptionTraits<MouseClickAction> {
    // An unrecognised click action falls back to doing nothing.
    static constexpr MouseClickAction defaultValue = MouseClickAction::none;
    static constexpr std::array<std::pair<MouseClickAction, std::string_view>, 6> cases{
        {{MouseClickAction::none, "none"},
         {MouseClickAction::fullscreen, "fullscreen"},
         {MouseClickAction::pause, "pause"},
         {MouseClickAction::hideOSC, "hideOSC"},
         {MouseClickAction::abLoop, "abLoop"},
         {MouseClickAction::resetSpeed, "resetSpeed"}}};
};

template <>
struct OptionTraits<ScrollAction> {
    static constexpr ScrollAction defaultValue = ScrollAction::volume;
    // With 3 missing, the entry at index 3 holds the case numbered 4; do not index this table by
    // the stored integer.
    static constexpr std::array<std::pair<ScrollAction, std::string_view>, 4> cases{
        {{ScrollAction::volume, "volume"},
         {ScrollAction::seek, "seek"},
         {ScrollAction::none, "none"},
         {ScrollAction::playbackSpeed, "playbackSpeed"}}};
};

template <>
struct OptionTraits<Theme> {
    static constexpr Theme defaultValue = Theme::dark;
    static constexpr std::array<std::pair<Theme, std::string_view>, 3> cases{
        {{Theme::dark, "dark"}, {Theme::light, "light"}, {Theme::system, "system"}}};
};

template <>
struct OptionTraits<GaplessAudioOption> {
    static constexpr GaplessAudioOption defaultValue = GaplessAudioOption::weak;
    // These texts also form the localisation keys, for example "gaplessAudio.weak". Renaming one
    // changes the key that is looked up as well as the log output.
    static constexpr std::array<std::pair<GaplessAudioOption, std::string_view>, 3> cases{
        {{GaplessAudioOption::no, "no"},
         {GaplessAudioOption::weak, "weak"},
         {GaplessAudioOption::yes, "yes"}}};
};

template <>
struct OptionTraits<HardwareDecoderOption> {
    static constexpr HardwareDecoderOption defaultValue = HardwareDecoderOption::automatic;
    // autoCopy is written with a hyphen, "auto-copy", unlike the enumerator.
    static constexpr std::array<std::pair<HardwareDecoderOption, std::string_view>, 3> cases{
        {{HardwareDecoderOption::no, "no"},
         {HardwareDecoderOption::automatic, "auto"},
         {HardwareDecoderOption::autoCopy, "auto-copy"}}};
};

template <>
struct OptionTraits<MirlAutoLoadAction> {
    // An unknown integer gives mirl, the case for which both subtitle loading predicates return
    // true.
    static constexpr MirlAutoLoadAction defaultValue = MirlAutoLoadAction::mirl;
    static constexpr std::array<std::pair<MirlAutoLoadAction, std::string_view>, 3> cases{
        {{MirlAutoLoadAction::disabled, "disabled"},
         {MirlAutoLoadAction::playbackFuzzy, "playbackFuzzy"},
         {MirlAutoLoadAction::mirl, "mirl"}}};
};

template <>
struct OptionTraits<ReplayGainOption> {
    static constexpr ReplayGainOption defaultValue = ReplayGainOption::no;
    static constexpr std::array<std::pair<ReplayGainOption, std::string_view>, 3> cases{
        {{ReplayGainOption::no, "no"},
         {ReplayGainOption::track, "track"},
         {ReplayGainOption::album, "album"}}};
};

template <>
struct OptionTraits<ResizeWindowOption> {
    static constexpr ResizeWindowOption defaultValue = ResizeWindowOption::normalSize;
    // The texts repeat the numbers returned by ratio(), so a change to one must be made in the
    // other. A stored 4 is logged as "2.0".
    static constexpr std::array<std::pair<ResizeWindowOption, std::string_view>, 5> cases{
        {{ResizeWindowOption::fitScreen, "-1.0"},
         {ResizeWindowOption::halfSize, "0.5"},
         {ResizeWindowOption::normalSize, "1.0"},
         {ResizeWindowOption::oneAndHalfSize, "1.5"},
         {ResizeWindowOption::doubleSize, "2.0"}}};
};

template <>
struct OptionTraits<ResizeWindowTiming> {
    static constexpr ResizeWindowTiming defaultValue = ResizeWindowTiming::onlyWhenOpen;
    static constexpr std::array<std::pair<ResizeWindowTiming, std::string_view>, 3> cases{
        {{ResizeWindowTiming::always, "always"},
         {ResizeWindowTiming::onlyWhenOpen, "onlyWhenOpen"},
         {ResizeWindowTiming::never, "never"}}};
};

template <>
struct OptionTraits<SubAlignX> {
    static constexpr SubAlignX defaultValue = SubAlignX::center;
    static constexpr std::array<std::pair<SubAlignX, std::string_view>, 3> cases{
        {{SubAlignX::left, "left"}, {SubAlignX::center, "center"}, {SubAlignX::right, "right"}}};
};

template <>
struct OptionTraits<SubAlignY> {
    static constexpr SubAlignY defaultValue = SubAlignY::bottom;
    static constexpr std::array<std::pair<SubAlignY, std::string_view>, 3> cases{
        {{SubAlignY::top, "top"}, {SubAlignY::center, "center"}, {SubAlignY::bottom, "bottom"}}};
};

template <>
struct OptionTraits<SubOverrideLevel> {
    static constexpr SubOverrideLevel defaultValue = SubOverrideLevel::scale;
    static constexpr std::array<std::pair<SubOverrideLevel, std::string_view>, 5> cases{
        {{SubOverrideLevel::yes, "yes"},
         {SubOverrideLevel::force, "force"},
         {SubOverrideLevel::strip, "strip"},
         {SubOverrideLevel::scale, "scale"},
         {SubOverrideLevel::no, "no"}}};
};

template <>
struct OptionTraits<ToneMappingAlgorithmOption> {
    static constexpr ToneMappingAlgorithmOption defaultValue =
        ToneMappingAlgorithmOption::automatic;
    // bt2390 is logged as "bt.2390", with a dot that an enumerator name cannot contain.
    static constexpr std::array<std::pair<ToneMappingAlgorithmOption, std::string_view>, 8> cases{
        {{ToneMappingAlgorithmOption::automatic, "auto"},
         {ToneMappingAlgorithmOption::clip, "clip"},
         {ToneMappingAlgorithmOption::mobius, "mobius"},
         {ToneMappingAlgorithmOption::reinhard, "reinhard"},
         {ToneMappingAlgorithmOption::hable, "hable"},
         {ToneMappingAlgorithmOption::bt2390, "bt.2390"},
         {ToneMappingAlgorithmOption::gamma, "gamma"},
         {ToneMappingAlgorithmOption::linear, "linear"}}};
};

template <>
struct OptionTraits<ToolBarButton> {
    static constexpr ToolBarButton defaultValue = ToolBarButton::settings;
    // These names are for logs. The localisation keys spell the same buttons differently:
    // "fullScreen" here, "full_screen" there.
    static constexpr std::array<std::pair<ToolBarButton, std::string_view>, 3> cases{
        {{ToolBarButton::settings, "settings"},
         {ToolBarButton::fullScreen, "fullScreen"},
         {ToolBarButton::subTrack, "subTrack"}}};
};

// The logger's threshold is read from its key like any option.
template <>
struct OptionTraits<Logger::Level> {
    // The level's integers are defined by the logger, so renumbering its enum would also change
    // what stored values mean.
    static constexpr Logger::Level defaultValue = Logger::Level::debug;
    static constexpr std::array<std::pair<Logger::Level, std::string_view>, 4> cases{
        {{Logger::Level::verbose, "verbose"},
         {Logger::Level::debug, "debug"},
         {Logger::Level::warning, "warning"},
         {Logger::Level::error, "error"}}};
};

// The case whose stored integer is `raw`, or nothing.
template <typename T>
constexpr std::optional<T> optionFromRawValue(std::int64_t raw) {
    // Searches instead of casting, so an integer outside the table cannot become an enum value.
    // For Theme, 2 gives light, while 3 matches nothing and the result is empty.
    for (const auto& [value, text] : OptionTraits<T>::cases) {
        if (static_cast<std::int64_t>(value) == raw) return value;
    }
    return std::nullopt;
}

// The inverse of optionFromRawValue for listed cases: Theme::system gives 4, and 4 gives
// Theme::system. It does not check that the value is in the table.
template <typename T>
constexpr std::int64_t rawValue(T value) {
    return static_cast<std::int64_t>(value);
}

// The text of a case in logs.
template <typename T>
constexpr std::string_view description(T value) {
    for (const auto& [candidate, text] : OptionTraits<T>::cases) {
        // The view points at a string literal in the table, so it stays valid for the whole run.
        if (candidate == value) return text;
    }
    // A value missing from the table gives empty text, so callers that build strings from it get
    // no name.
    return {};
}

// Builds a new vector on each call, in table order. The position in it is not the stored integer
// where a type has gaps: Theme::light is at index 1 but is stored as 2.
template <typename T>
std::vector<T> allCases() {
    std::vector<T> result;
    for (const auto& [value, text] : OptionTraits<T>::cases) result.push_back(value);
    return result;
}

// What the window multiplies the video size by; fitScreen (-1) instead
// shrinks the video to the screen.
double ratio(ResizeWindowOption option);

// True for playbackFuzzy and mirl, false for disabled.
bool shouldLoadSubsContainingVideoName(MirlAutoLoadAction action);
bool shouldLoadSubsMatchedByMirl(MirlAutoLoadAction action);

// The localisation key of a toolbar button's label ("osc_toolbar.settings").
std::string_view localizationKey(ToolBarButton button);
// The localisation key of a gapless-audio choice ("gaplessAudio.weak").
std::string localizationKey(GaplessAudioOption option);
// The label of a toolbar button and the text of a gapless-audio choice, from
// the localisation table (the key's last part stands in without an entry).
std::string localizedDescription(ToolBarButton button);
std::string localizedDescription(GaplessAudioOption option);

// Click actions were once stored in another numbering, in which 4 was an
// action that no longer exists and 5 and 6 were abLoop and resetSpeed. Maps
// an integer of that numbering to the current one.
std::int64_t migrateMouseClickRawValue(std::int64_t oldRawValue);
// Maps first and validates afterwards: 6 becomes 5 (resetSpeed), while 7 becomes 6 and gives
// nothing.
std::optional<MouseClickAction> mouseClickActionFromMigratedRawValue(std::int64_t oldRawValue);

// Toolbar entries that still exist (0, 2, 4); others give nothing.
std::optional<ToolBarButton> toolBarButtonFromMigratedRawValue(std::int64_t raw);
// Valid entries keep their number, so unlike the click migration this can be repeated without
// changing the result.
std::optional<std::int64_t> migrateToolbarButtonRawValue(std::int64_t raw);
// Drops the entries that name no button and keeps the rest in order; an empty list stays empty.
std::vector<std::int64_t> migrateToolbarButtonRawValues(const std::vector<std::int64_t>& raws);

}  // namespace mirl::preference
