/*
 * Brings stored settings into their current form in three steps run one after another: colours,
 * toolbar buttons, click actions. Without a persistent domain it stops before the first step, so
 * nothing is written, not even the numbering marker. Colours and toolbar lists are checked again
 * on each run and left alone once converted, while the click actions depend on a stored marker
 * because old and new numbers overlap. Colour decoding goes through the decoder given at
 * construction.
 */
#include "preferences/legacy_migration.h"

#include <string>
#include <utility>
#include <vector>

#include "foundation/legacy_color_archive.h"
#include "foundation/logger.h"
#include "preferences/preference.h"

namespace mirl {
namespace {

constexpr const char* bundleIdentifier = "com.quorvant.mirl";

// Pairs of current key and legacy key, in that order.
const std::vector<std::pair<Preference::Key, Preference::Key>>& legacyColorKeys() {
    static const std::vector<std::pair<Preference::Key, Preference::Key>> keys = {
        {Preference::Key::subTextColorString, Preference::Key("subTextColor")},
        {Preference::Key::subBgColorString, Preference::Key("subBgColor")},
        {Preference::Key::subBorderColorString, Preference::Key("subBorderColor")},
        {Preference::Key::subShadowColorString, Preference::Key("subShadowColor")},
    };
    return keys;
}

std::string integerList(const std::vector<std::int64_t>& values) {
    std::string text = "[";
    for (const auto value : values) {
        // A length above 1 means that something already follows the bracket, so {2, 0} gives "[2,
        // 0]" and an empty list "[]".
        if (text.size() > 1) text += ", ";
        text += std::to_string(value);
    }
    return text + "]";
}

void debug(const std::string& message) { Logger::log(message, Logger::Level::debug); }

}  // namespace

LegacyMigration::LegacyMigration()
    : LegacyMigration([](const platform::defaults::Value::Bytes& data) {
          return LegacyColorArchive::decode(data);
      }) {}

LegacyMigration::LegacyMigration(LegacyColorDecoder decoder) : decoder_(std::move(decoder)) {}

LegacyMigration& LegacyMigration::shared() {
    static LegacyMigration instance;
    return instance;
}

void LegacyMigration::migrateLegacyPreferences() {
    debug("Looking for legacy color prefs to migrate");
    const auto domain = Preference::store().persistentDomain();
    if (!domain) {
        Logger::log(
            std::string("Aborting legacy color prefs migration: failed to find prefs domain "
                        "for \"") +
                bundleIdentifier + "\"!",
            Logger::Level::error);
        return;
    }

    int candidates = 0;
    int migrated = 0;
    for (const auto& [current, legacy] : legacyColorKeys()) {
        // The legacy key is never removed, so the presence of the current key is what stops a
        // second conversion and protects a colour chosen since.
        if (!domain->contains(legacy.rawValue) || domain->contains(current.rawValue)) continue;
        ++candidates;
        // A legacy value that is not data has already been counted as a candidate but is passed
        // over without an error line; one that the decoder refuses is logged.
        const auto data = Preference::data(legacy);
        if (!data) continue;
        const auto color = decoder_(*data);
        if (!color) {
            Logger::log("Failed to convert color value from legacy pref " + legacy.rawValue,
                        Logger::Level::error);
            continue;
        }
        Preference::set(color->playbackColorString(), current);
        debug("Converted color value from legacy pref " + legacy.rawValue + " and stored in pref " +
              current.rawValue);
        ++migrated;
    }
    if (candidates > 0) {
        debug("Migrated " + std::to_string(migrated) + " of " + std::to_string(candidates) +
              " legacy color prefs");
    } else {
        debug("No unmigrated legacy color prefs found");
    }

    // Reached whether or not there were colours to convert.
    migrateRemovedUIControlPreferences();
}

void LegacyMigration::migrateRemovedUIControlPreferences() {
    const auto& toolbarKey = Preference::Key::controlBarToolbarButtons;
    if (const auto stored = Preference::value(toolbarKey)) {
        // A list with an element that is no integer, such as [0, "x"], gives nothing here and
        // stays as stored.
        if (const auto raws = stored->toIntegerArray()) {
            const auto filtered = preference::migrateToolbarButtonRawValues(*raws);
            // The value read may be the registered default; writing only on a difference keeps an
            // unchanged default from becoming a stored setting.
            if (filtered != *raws) {
                Preference::set(platform::defaults::Value::integerArray(filtered), toolbarKey);
                debug("Migrated controlBarToolbarButtons from " + integerList(*raws) + " to " +
                      integerList(filtered));
            }
        }
    }
    migrateMouseClickNumbering();
}

// Click actions are stored as the integers of their cases. Values written
// before that numbering are converted once (4 named a removed action, 5 and
// 6 were abLoop and resetSpeed); the marker then keeps later launches, and
// the readers, from converting a current value again.
void LegacyMigration::migrateMouseClickNumbering() {
    // Without this check a second run would take the new 4 (abLoop) for the removed action and
    // turn it into 0.
    if (Preference::isMouseClickNumberingCurrent()) return;
    auto& store = Preference::store();
    for (const auto& key : {Preference::Key::singleClickAction, Preference::Key::doubleClickAction,
                            Preference::Key::rightClickAction, Preference::Key::middleClickAction,
                            Preference::Key::forceTouchAction}) {
        // Asks for the stored value alone, so a registered default is neither renumbered nor
        // written.
        const auto stored = store.storedValue(key.rawValue);
        if (!stored) continue;
        const auto old = stored->toInteger();
        // 0 to 3 need no change. Above them, 5 becomes 4, 6 becomes 5, and the removed 4 becomes
        // 0.
        if (!old || (*old >= 0 && *old <= 3)) continue;
        const std::int64_t renumbered = preference::migrateMouseClickRawValue(*old);
        if (renumbered == *old) continue;
        // Goes to the store directly, because Preference::set() would write the marker at the
        // first renumbered key, before the loop is through.
        store.set(key.rawValue, platform::defaults::Value(renumbered));
        debug("Migrated " + key.rawValue + " from " + std::to_string(*old) + " to " +
              std::to_string(renumbered));
    }
    // Written even if no key had to change, since stored numbers count as current from here on.
    store.set(Preference::mouseClickNumberingKey().rawValue,
              platform::defaults::Value(std::int64_t{1}));
}

}  // namespace mirl
