/*
 * Turns the list in preference_keys.inc into key objects, registered defaults and a log of changed
 * settings. The list is expanded twice with different macros: inside table(), for the defaults and
 * their kinds, and at namespace scope, for the keys themselves. Reads and writes pass through to
 * the standard UserDefaults store. Click actions are the exception: set() stores a numbering
 * marker with them, and their option() reader consults it to interpret the integer.
 * registerDefaults() and logSettings() both draw on table(), so what is registered and what counts
 * as changed come from one source.
 */
#include "preferences/preference.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <string_view>
#include <tuple>

namespace mirl {
namespace {

using Value = Preference::Value;
using Key = Preference::Key;

// The kind each setting is declared with; logSettings() renders by it.
enum class Type {
    boolean,
    integer,
    float32,
    string,
    integerArray,
    stringArray,
    stringArrayArray,
    // Has to stay last, since the size check on WrittenTypes counts the kinds from it.
    anyArray
};

// One row of the setting list: value is both the default that gets registered and the one
// logSettings() compares with.
struct Entry {
    Key key;
    Value value;
    Type type;
};

// The C++ type a default of each kind is written as, in the order of Type.
// The list's default initialises it with braces, so a default of another
// kind (a double for an integer, a text for a Boolean, a number for an
// array) fails to compile.
using WrittenTypes =
    std::tuple<bool, std::int64_t, float, std::string_view, std::vector<std::int64_t>,
               std::vector<std::string>, std::vector<std::vector<std::string>>, Value::Array>;
// anyArray is 7, so the tuple must have 8 elements; a kind added to one side alone stops the build
// here.
static_assert(std::tuple_size_v<WrittenTypes> == static_cast<std::size_t>(Type::anyArray) + 1);

template <Type kind>
struct Default {
    // The kind's number is the index into the tuple: float32 is 2 and so selects float.
    std::tuple_element_t<static_cast<std::size_t>(kind), WrittenTypes> value;
};

template <Type kind>
Value registeredValue(const Default<kind>& written) {
    // The branches must be chosen at compile time, because written.value has another type for each
    // kind; the loop over strings, for instance, would not compile for a bool.
    if constexpr (kind == Type::integerArray) {
        return Value::integerArray(written.value);
    } else if constexpr (kind == Type::stringArray) {
        return Value::stringArray(written.value);
    } else if constexpr (kind == Type::stringArrayArray) {
        Value::Array arrays;
        for (const auto& strings : written.value) arrays.push_back(Value::stringArray(strings));
        return Value(std::move(arrays));
    } else {
        return Value(written.value);
    }
}

// The rows stand in the order of the list. A setting declared without a default expands to nothing
// here, so it is neither registered nor logged by logSettings().
const std::vector<Entry>& table() {
    // The default arrives as variable arguments because a braced list such as {0, 2} contains
    // commas, which would otherwise split it into separate macro arguments.
    static const std::vector<Entry> entries = {
#define MIRL_PREFERENCE(name, kind, ...) \
    {Key::name, registeredValue(Default<Type::kind>{__VA_ARGS__}), Type::kind},
#define MIRL_PREFERENCE_WITHOUT_DEFAULT(name)
#include "preferences/preference_keys.inc"
#undef MIRL_PREFERENCE
#undef MIRL_PREFERENCE_WITHOUT_DEFAULT
    };
    return entries;
}

// Tells set() when the numbering marker is needed. LegacyMigration::migrateMouseClickNumbering()
// names the same five keys, and the two lists must agree: a key listed only there could be stored
// without the marker and then be renumbered at the next launch.
const std::vector<Key>& clickActionKeys() {
    static const std::vector<Key> keys = {Key::singleClickAction, Key::doubleClickAction,
                                          Key::rightClickAction, Key::middleClickAction,
                                          Key::forceTouchAction};
    return keys;
}

bool isClickActionKey(const Key& key) {
    const auto& keys = clickActionKeys();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

// Built before every other static of the program, whatever the link order, so
// a table of keys at namespace scope in any other file copies built keys.
#define MIRL_PREFERENCE(name, ...) \
    [[gnu::init_priority(101)]] const Key Preference::Key::name{#name};
// A key without a default still needs its object, so it takes the same definition. The raw value
// is the identifier's own text, which means that renaming an entry in the list also changes the
// name it is stored under.
#define MIRL_PREFERENCE_WITHOUT_DEFAULT(name) MIRL_PREFERENCE(name)
#include "preferences/preference_keys.inc"
#undef MIRL_PREFERENCE
#undef MIRL_PREFERENCE_WITHOUT_DEFAULT

std::string Preference::Key::structureDescription() const {
    return "Key(rawValue: \"" + rawValue + "\")";
}

// The table without its kinds, copied once on the first call.
const std::vector<std::pair<Key, Value>>& Preference::defaultValues() {
    static const std::vector<std::pair<Key, Value>> pairs = [] {
        std::vector<std::pair<Key, Value>> result;
        for (const auto& entry : table()) result.emplace_back(entry.key, entry.value);
        return result;
    }();
    return pairs;
}

// Searches the table from the start and returns a copy, or nothing for a key declared without a
// default.
std::optional<Value> Preference::defaultValue(const Key& key) {
    for (const auto& [candidate, value] : defaultValues()) {
        if (candidate == key) return value;
    }
    return std::nullopt;
}

// Has to run before the migrations and other readers, which expect a registered default where the
// user has stored nothing.
void Preference::registerDefaults() {
    Value::Dictionary defaults;
    for (const auto& [key, value] : defaultValues()) defaults.emplace(key.rawValue, value);
    store().registerDefaults(defaults);
}

platform::defaults::UserDefaults& Preference::store() {
    return platform::defaults::UserDefaults::standard();
}

bool Preference::boolValue(const Key& key) { return store().boolValue(key.rawValue); }
// For a click action this is the bare number in whichever numbering it was stored; option() is
// what interprets it.
std::int64_t Preference::integer(const Key& key) { return store().integer(key.rawValue); }
float Preference::floatValue(const Key& key) { return store().floatValue(key.rawValue); }
double Preference::doubleValue(const Key& key) { return store().doubleValue(key.rawValue); }
std::optional<std::string> Preference::string(const Key& key) {
    return store().string(key.rawValue);
}
std::optional<Value::Array> Preference::array(const Key& key) {
    return store().array(key.rawValue);
}
std::optional<Value::Bytes> Preference::data(const Key& key) { return store().data(key.rawValue); }
// May return a registered default, so a result here does not show that the user stored anything;
// storedValue() on the store answers that.
std::optional<Value> Preference::value(const Key& key) { return store().object(key.rawValue); }

const Key& Preference::mouseClickNumberingKey() {
    static const Key key("mouseClickActionNumbering");
    return key;
}

// The marker's presence is what counts; its number is not looked at.
bool Preference::isMouseClickNumberingCurrent() {
    return store().storedValue(mouseClickNumberingKey().rawValue).has_value();
}

void Preference::set(Value value, const Key& key) {
    // A click action written now is in the current numbering; the marker
    // keeps the next launch from renumbering it as an old value.
    if (isClickActionKey(key) && !isMouseClickNumberingCurrent()) {
        // The marker goes first. In the opposite order, a read between the two writes would find a
        // new 4 (abLoop) without a marker and take it for the removed action.
        store().set(mouseClickNumberingKey().rawValue, Value(std::int64_t{1}));
    }
    store().set(key.rawValue, std::move(value));
}

void Preference::set(std::nullopt_t, const Key& key) { remove(key); }

// Removing a click action leaves the numbering marker in place, so later values are still read as
// current.
void Preference::remove(const Key& key) { store().remove(key.rawValue); }

platform::defaults::UserDefaults::Observation Preference::observe(
    const Key& key, std::function<void(const Key&)> observer) {
    // The callback owns copies of the key and the observer, since both parameters are gone once
    // this function returns. The name passed by the store is ignored in favour of the typed key.
    return store().observe(
        key.rawValue, [key, observer = std::move(observer)](const std::string&) { observer(key); });
}

// Picks the numbering for a stored click action. A 5 without the marker and a 4 with it both give
// abLoop, so callers get the right action whether or not the migration has run.
template <>
std::optional<Preference::MouseClickAction> Preference::option<Preference::MouseClickAction>(
    const Key& key) {
    const std::int64_t raw = integer(key);
    // Until the launch migration has renumbered them, stored values are in
    // the old numbering; registered defaults are the same in both.
    if (!isMouseClickNumberingCurrent() && store().storedValue(key.rawValue)) {
        return preference::mouseClickActionFromMigratedRawValue(raw);
    }
    return preference::optionFromRawValue<MouseClickAction>(raw);
}

namespace {

// Gives the shortest text that reads back as the same float, independent of the locale, and 32
// characters are ample for it. Whole numbers gain ".0", so 1 becomes "1.0"; texts with a point or
// an exponent, as well as "inf" and "nan" (caught by the "n"), stay as they are.
std::string floatText(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".en") == std::string::npos) text += ".0";
    return text;
}

// Returns the current text first and the default second. The default comes from OptionTraits and
// not from the table, so the two have to be kept in step for the log to be right.
template <typename T>
std::pair<std::string, std::string> optionTexts(const Key& key) {
    return {std::string(preference::description(Preference::enumValue<T>(key))),
            std::string(preference::description(preference::OptionTraits<T>::defaultValue))};
}

using OptionRenderer = std::pair<std::string, std::string> (*)(const Key&);

// Maps raw key names to the function that names the option's cases. A setting missing here is
// still logged, but by its kind or its value's own description instead of its case names.
const std::map<std::string, OptionRenderer>& optionRenderers() {
    using namespace preference;
    static const std::map<std::string, OptionRenderer> renderers = {
        {Key::actionAfterLaunch.rawValue, &optionTexts<ActionAfterLaunch>},
        {Key::arrowBtnAction.rawValue, &optionTexts<ArrowButtonAction>},
        {Key::oscPosition.rawValue, &optionTexts<OSCPosition>},
        {Key::pinchAction.rawValue, &optionTexts<PinchAction>},
        {Key::useExactSeek.rawValue, &optionTexts<SeekOption>},
        {Key::singleClickAction.rawValue, &optionTexts<MouseClickAction>},
        {Key::doubleClickAction.rawValue, &optionTexts<MouseClickAction>},
        {Key::rightClickAction.rawValue, &optionTexts<MouseClickAction>},
        {Key::middleClickAction.rawValue, &optionTexts<MouseClickAction>},
        {Key::forceTouchAction.rawValue, &optionTexts<MouseClickAction>},
        {Key::verticalScrollAction.rawValue, &optionTexts<ScrollAction>},
        {Key::horizontalScrollAction.rawValue, &optionTexts<ScrollAction>},
        {Key::themeMaterial.rawValue, &optionTexts<Theme>},
        {Key::gaplessAudio.rawValue, &optionTexts<GaplessAudioOption>},
        {Key::hardwareDecoder.rawValue, &optionTexts<HardwareDecoderOption>},
        {Key::subAutoLoadMirl.rawValue, &optionTexts<MirlAutoLoadAction>},
        {Key::replayGain.rawValue, &optionTexts<ReplayGainOption>},
        {Key::resizeWindowOption.rawValue, &optionTexts<ResizeWindowOption>},
        {Key::resizeWindowTiming.rawValue, &optionTexts<ResizeWindowTiming>},
        {Key::subAlignX.rawValue, &optionTexts<SubAlignX>},
        {Key::subAlignY.rawValue, &optionTexts<SubAlignY>},
        {Key::subOverrideLevel.rawValue, &optionTexts<SubOverrideLevel>},
        {Key::secondarySubOverrideLevel.rawValue, &optionTexts<SubOverrideLevel>},
        {Key::toneMappingAlgorithm.rawValue, &optionTexts<ToneMappingAlgorithmOption>},
        {Key::logLevel.rawValue, &optionTexts<Logger::Level>},
    };
    return renderers;
}

std::string toolbarText(const std::vector<std::int64_t>& raws) {
    std::string text = "[";
    for (const auto raw : raws) {
        if (text.size() > 1) text += ", ";
        // A number that yields no button is shown as, say, "unknown(9)" rather than dropped, so
        // the log still reveals it.
        const auto button = preference::toolBarButtonFromMigratedRawValue(raw);
        text += button ? std::string(preference::description(*button))
                       : "unknown(" + std::to_string(raw) + ")";
    }
    return text + "]";
}

// Gives nothing if the value is no array or if a single element is no list of strings; the caller
// then reports the setting as a whole. The strings "a" and "b" of one element are joined as "a =
// b".
std::optional<std::string> userOptionsText(const Value& value) {
    const Value::Array* pairs = value.ifArray();
    if (!pairs) return std::nullopt;
    std::string text = "[";
    for (const auto& pair : *pairs) {
        const auto strings = pair.toStringArray();
        if (!strings) return std::nullopt;
        std::string joined;
        for (const auto& piece : *strings) joined += (joined.empty() ? "" : " = ") + piece;
        text += joined;
    }
    return text + "]";
}

// Bool keys shown in the general form rather than through the Bool reader.
bool isGeneralFormBool(const Key& key) {
    // These keys fall through to the last branch of logSettings(), where Value::description()
    // renders both sides.
    return key == Key::allowDuplicatePlayers || key == Key::incognitoMode ||
           key == Key::liveCaptionsEnabled;
}

std::string typeName(const Value& value) { return std::string(Value::kindName(value.kind())); }

}  // namespace

void Preference::logSettings() {
    // Saves the reading and sorting when debug lines would be discarded. The error lines further
    // down are then not logged either.
    if (!Logger::isEmitting(Logger::Level::debug)) return;
    static const Logger::Subsystem subsystem = Logger::makeSubsystem("settings");
    const auto error = [](const std::string& message) {
        Logger::log(message, Logger::Level::error, subsystem);
    };

    // Settings left out of the log even when they have changed.
    static const std::set<Key> skipped = {Key::controlBarPositionHorizontal,
                                          Key::controlBarPositionVertical, Key::recentDocuments,
                                          Key::softVolume, Key::watchProperties};
    // Pointers are enough, because the table is a static that does not change after it is built;
    // sorting them leaves its own order alone.
    std::vector<const Entry*> entries;
    for (const auto& entry : table()) {
        if (!skipped.contains(entry.key)) entries.push_back(&entry);
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry* a, const Entry* b) { return a->key.rawValue < b->key.rawValue; });

    Logger::log("Partial list of settings changed from their default values:", Logger::Level::debug,
                subsystem);
    for (const Entry* entry : entries) {
        const Key& key = entry->key;
        const Value& defaultValue = entry->value;
        // Registered defaults are included, so nothing here means that the setting has neither a
        // stored value nor a registered default.
        const auto current = value(key);
        if (!current) {
            error("Value for " + key.structureDescription() + " is nil");
            continue;
        }
        if (*current == defaultValue) continue;

        std::string currentText;
        std::string defaultText;
        // The option names come first because the later branches go by kind, and an option stored
        // as an integer would otherwise end up in the general form.
        if (const auto renderer = optionRenderers().find(key.rawValue);
            renderer != optionRenderers().end()) {
            std::tie(currentText, defaultText) = renderer->second(key);
        } else if (entry->type == Type::boolean && !isGeneralFormBool(key)) {
            currentText = boolValue(key) ? "true" : "false";
            defaultText = defaultValue.toBool().value_or(false) ? "true" : "false";
        } else if (entry->type == Type::float32) {
            // Both sides are narrowed to float before printing, so a double 0.1 and a float 0.1
            // both read "0.1".
            currentText = floatText(floatValue(key));
            defaultText = floatText(static_cast<float>(defaultValue.toDouble().value_or(0)));
        } else if (key == Key::controlBarToolbarButtons) {
            const auto raws = current->toIntegerArray();
            // A value of the wrong type is reported and skipped, and the loop goes on with the
            // next setting.
            if (!raws) {
                error("Value for " + key.structureDescription() + " is of type " +
                      typeName(*current) + " and cannot be cast to [Int]");
                continue;
            }
            currentText = toolbarText(*raws);
            defaultText =
                toolbarText(defaultValue.toIntegerArray().value_or(std::vector<std::int64_t>{}));
        } else if (key == Key::userOptions) {
            const auto text = userOptionsText(*current);
            if (!text) {
                error("Value for " + key.structureDescription() + " is of type " +
                      typeName(*current) + " and cannot be cast to [[String]]");
                continue;
            }
            currentText = *text;
            // Fixed text, not taken from the table's entry.
            defaultText = "[]";
        } else {
            currentText = current->description();
            defaultText = defaultValue.description();
        }
        // Values that compare unequal can still read the same, for instance after the narrowing to
        // float; such a setting gets no line.
        if (currentText == defaultText) continue;

        // Defaults that are empty, Boolean or "[]" go unmentioned. A Boolean prints as "name =
        // true", while a number prints as "name = 2.0 (default: 1.0)".
        const bool plain = defaultText.empty() || defaultText == "false" || defaultText == "true" ||
                           defaultText == "[]";
        Logger::log(
            key.rawValue + " = " + currentText + (plain ? "" : " (default: " + defaultText + ")"),
            Logger::Level::debug, subsystem);
    }
}

}  // namespace mirl
