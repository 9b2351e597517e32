#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/defaults/user_defaults.h"
#include "platform/defaults/value.h"
#include "preferences/preference_options.h"

namespace mirl {

// Typed access to every setting. All code reads and writes settings here,
// by key, never through the store directly. A key that was never written
// reads its registered default; a stored value of the wrong kind reads as
// that default too.
class Preference {
  public:
    Preference() = delete;

    using Value = platform::defaults::Value;

    // A setting's name. The named constants below are the settings of the
    // application; any other raw string makes a key too (legacy keys).
    struct Key {
        std::string rawValue;

        explicit Key(std::string raw) : rawValue(std::move(raw)) {}
        bool operator==(const Key& other) const = default;
        auto operator<=>(const Key& other) const = default;

        // How a message prints a key: Key(rawValue: "logLevel").
        std::string structureDescription() const;

        // One constant per setting, listed with its kind and registered
        // default in preference_keys.inc and defined in preference.cpp.
#define MIRL_PREFERENCE(name, kind, ...) static const Key name;
#define MIRL_PREFERENCE_WITHOUT_DEFAULT(name) static const Key name;
#include "preferences/preference_keys.inc"
#undef MIRL_PREFERENCE
#undef MIRL_PREFERENCE_WITHOUT_DEFAULT
    };

    using ActionAfterLaunch = preference::ActionAfterLaunch;
    using ArrowButtonAction = preference::ArrowButtonAction;
    using OSCPosition = preference::OSCPosition;
    using PinchAction = preference::PinchAction;
    using SeekOption = preference::SeekOption;
    using MouseClickAction = preference::MouseClickAction;
    using ScrollAction = preference::ScrollAction;
    using Theme = preference::Theme;
    using GaplessAudioOption = preference::GaplessAudioOption;
    using HardwareDecoderOption = preference::HardwareDecoderOption;
    using MirlAutoLoadAction = preference::MirlAutoLoadAction;
    using ReplayGainOption = preference::ReplayGainOption;
    using ResizeWindowOption = preference::ResizeWindowOption;
    using ResizeWindowTiming = preference::ResizeWindowTiming;
    using SubAlignX = preference::SubAlignX;
    using SubAlignY = preference::SubAlignY;
    using SubOverrideLevel = preference::SubOverrideLevel;
    using ToneMappingAlgorithmOption = preference::ToneMappingAlgorithmOption;
    using ToolBarButton = preference::ToolBarButton;

    // The registered defaults, in the order of preference_keys.inc: every
    // named key but those listed without a default (mirlLastPlayedFilePath
    // and mirlLastPlayedFilePosition), which read as absent until the player
    // writes them.
    static const std::vector<std::pair<Key, Value>>& defaultValues();
    static std::optional<Value> defaultValue(const Key& key);
    // Puts defaultValues() into the store's registration domain. The first
    // launch step, before anything reads a setting.
    static void registerDefaults();

    static bool boolValue(const Key& key);
    static std::int64_t integer(const Key& key);
    static float floatValue(const Key& key);
    static double doubleValue(const Key& key);
    static std::optional<std::string> string(const Key& key);
    static std::optional<Value::Array> array(const Key& key);
    static std::optional<Value::Bytes> data(const Key& key);
    static std::optional<Value> value(const Key& key);

    // The option stored under the key, or nothing when the stored integer
    // names no case of T.
    template <typename T>
    static std::optional<T> option(const Key& key) {
        return preference::optionFromRawValue<T>(integer(key));
    }
    // As option(), with T's stand-in when the integer names no case.
    template <typename T>
    static T enumValue(const Key& key) {
        return option<T>(key).value_or(preference::OptionTraits<T>::defaultValue);
    }

    static void set(Value value, const Key& key);
    template <typename T>
    requires std::is_enum_v<T>
    static void set(T option, const Key& key) {
        set(Value(static_cast<std::int64_t>(option)), key);
    }
    // Removes the stored value; the registered default shows through again.
    static void set(std::nullopt_t, const Key& key);
    static void remove(const Key& key);

    // Runs `observer` after each change of the key, on the changing thread.
    [[nodiscard]] static platform::defaults::UserDefaults::Observation observe(
        const Key& key, std::function<void(const Key&)> observer);

    // Logs, under "settings", the settings that differ from their defaults.
    static void logSettings();

    // The store behind the accessors: the standard user defaults.
    static platform::defaults::UserDefaults& store();

    // Written once the click-action keys hold the current numbering; see
    // LegacyMigration. Never registered, so its absence can be seen.
    static const Key& mouseClickNumberingKey();
    static bool isMouseClickNumberingCurrent();
};

template <>
std::optional<Preference::MouseClickAction> Preference::option<Preference::MouseClickAction>(
    const Key& key);

}  // namespace mirl

template <>
struct std::hash<mirl::Preference::Key> {
    std::size_t operator()(const mirl::Preference::Key& key) const noexcept {
        return std::hash<std::string>()(key.rawValue);
    }
};
