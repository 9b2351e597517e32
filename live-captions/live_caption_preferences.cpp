/*
 * Reads and writes the live-caption settings through Preference, so that trimming and defaults are
 * applied in one place. Most strings pass through storedString and setStoredString, which both
 * trim, so a padded value written by other means still reads clean. A missing value and a blank
 * one look the same to those getters, which then give a default, none or an empty string. The
 * target language takes its own path: it is stored untrimmed, and reading it first runs a
 * migration that happens once.
 */
#include "live-captions/live_caption_preferences.h"

#include "foundation/string_extensions.h"
#include "live-captions/live_caption_debug.h"
#include "live-captions/live_caption_text.h"
#include "preferences/preference.h"

namespace mirl {

namespace {

using live_caption_text::trimmed;
using Key = Preference::Key;

// These strings are the keys of values already stored; renaming one would make the saved setting
// unreadable.
const std::string kServiceBaseURL = "liveCaptionServiceBaseURL";
const std::string kTranscriptionModel = "liveCaptionTranscriptionModel";
const std::string kSourceLanguage = "liveCaptionSourceLanguage";
const std::string kTargetLanguage = "liveCaptionTargetLanguage";
const std::string kTranslationServiceBaseURL = "liveCaptionTranslationServiceBaseURL";
const std::string kTranslationModel = "liveCaptionTranslationModel";
// Set once the migration has run or the user has chosen a target; from then on the stored target
// is never cleared here.
const Key kDidMigrateRule{"liveCaptionDidMigrateLanguageDefaultRule"};
// Only together with a stored "zh-Hans" does this flag make the migration drop the target.
const Key kDidMigrateTarget{"liveCaptionDidMigrateDefaultTargetLanguage"};
const std::string kDefaultTranscriptionModel = "whisper-1";
const std::string kDefaultTargetLanguage = "off";

}  // namespace

bool LiveCaptionPreferences::isEnabled() {
    return Preference::boolValue(Preference::Key::liveCaptionsEnabled);
}

void LiveCaptionPreferences::setEnabled(bool enabled) {
    Preference::set(Preference::Value(enabled), Preference::Key::liveCaptionsEnabled);
}

std::string LiveCaptionPreferences::storedString(const std::string& key) {
    return trimmed(Preference::string(Key(key)).value_or(std::string()));
}

void LiveCaptionPreferences::setStoredString(const std::string& value, const std::string& key) {
    Preference::set(Preference::Value(trimmed(value)), Key(key));
}

std::string LiveCaptionPreferences::transcriptionServiceBaseURLString() {
    return storedString(kServiceBaseURL);
}

void LiveCaptionPreferences::setTranscriptionServiceBaseURLString(const std::string& value) {
    setStoredString(value, kServiceBaseURL);
}

std::string LiveCaptionPreferences::transcriptionModel() {
    const auto model = storedString(kTranscriptionModel);
    return model.empty() ? kDefaultTranscriptionModel : model;
}

void LiveCaptionPreferences::setTranscriptionModel(const std::string& value) {
    setStoredString(value, kTranscriptionModel);
}

std::string LiveCaptionPreferences::translationServiceBaseURLString() {
    return storedString(kTranslationServiceBaseURL);
}

void LiveCaptionPreferences::setTranslationServiceBaseURLString(const std::string& value) {
    setStoredString(value, kTranslationServiceBaseURL);
}

std::string LiveCaptionPreferences::translationModel() { return storedString(kTranslationModel); }

void LiveCaptionPreferences::setTranslationModel(const std::string& value) {
    setStoredString(value, kTranslationModel);
}

std::optional<std::string> LiveCaptionPreferences::sourceLanguageCode() {
    const auto code = storedString(kSourceLanguage);
    // Lower-cased for the comparison only, so "AUTO" means none while "en-US" comes back with its
    // case kept.
    if (code.empty() || lowercased(code) == "auto") return std::nullopt;
    return code;
}

void LiveCaptionPreferences::setSourceLanguageCode(const std::optional<std::string>& code) {
    // None is stored as an empty string rather than by removing the key; sourceLanguageCode reads
    // both as none.
    setStoredString(code.value_or(std::string()), kSourceLanguage);
}

std::string LiveCaptionPreferences::targetLanguageCode() {
    // Must come before the read, since it may remove the very value that is read next.
    migrateLanguageDefaultRuleIfNeeded();
    const auto code = trimmed(explicitTargetLanguageCode().value_or(std::string()));
    return code.empty() ? kDefaultTargetLanguage : code;
}

// Both flags are written before the code. Without kDidMigrateRule, a user's own choice of
// "zh-Hans" would be removed by the next targetLanguageCode call, as kDidMigrateTarget is set too.
void LiveCaptionPreferences::setTargetLanguageCode(const std::string& code) {
    Preference::set(Preference::Value(true), kDidMigrateTarget);
    Preference::set(Preference::Value(true), kDidMigrateRule);
    Preference::set(Preference::Value(code), Key(kTargetLanguage));
}

// The raw stored value, blanks included; callers trim it.
std::optional<std::string> LiveCaptionPreferences::explicitTargetLanguageCode() {
    return Preference::string(Key(kTargetLanguage));
}

void LiveCaptionPreferences::migrateLanguageDefaultRuleIfNeeded() {
    if (Preference::boolValue(kDidMigrateRule)) return;
    const auto code = trimmed(explicitTargetLanguageCode().value_or(std::string()));
    // Both conditions are needed: "zh-Hans" without the flag is kept, and so is "ja" with it.
    // After the removal targetLanguageCode falls back to "off".
    if (Preference::boolValue(kDidMigrateTarget) && code == "zh-Hans") {
        Preference::remove(Key(kTargetLanguage));
        LiveCaptionDebug::log(
            "cleared migrated live caption target language so default follows app language rule",
            Logger::Level::debug);
    }
    // Marked as done even when nothing was cleared, so a "zh-Hans" stored later survives.
    Preference::set(Preference::Value(true), kDidMigrateRule);
}

}  // namespace mirl
