/*
 * Answers accessibility questions by combining the application's own setting with options taken
 * from a provider. The public queries pass through systemOptions(), which uses the installed
 * provider or, when there is none, reads GNOME's settings. The provider is shared by the whole
 * process and guarded by a mutex.
 */
#include "preferences/accessibility_preferences.h"

#include <gio/gio.h>

#include <mutex>

#include "preferences/preference.h"

namespace mirl {
namespace {

// A local static is built on first use, so this works even when called during another file's
// static initialisation.
std::mutex& providerMutex() {
    static std::mutex mutex;
    return mutex;
}

AccessibilityPreferences::SystemOptionsProvider& provider() {
    static AccessibilityPreferences::SystemOptionsProvider instance;
    return instance;
}

// A schema that is not installed must not be opened: GSettings would abort.
GSettings* openSettings(const char* schemaId) {
    // The default source is borrowed and may be null where no schemas are installed. The lookup
    // returns a reference of our own, released below once the GSettings object holds its own.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return nullptr;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, schemaId, TRUE);
    if (!schema) return nullptr;
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    g_settings_schema_unref(schema);
    return settings;
}

// Asking for a key the schema lacks aborts just like a missing schema, so the key is checked
// first.
bool readFlag(GSettings* settings, const char* key, bool fallback) {
    if (!settings) return fallback;
    GSettingsSchema* schema = nullptr;
    g_object_get(settings, "settings-schema", &schema, nullptr);
    const bool known = schema && g_settings_schema_has_key(schema, key);
    if (schema) g_settings_schema_unref(schema);
    return known ? g_settings_get_boolean(settings, key) : fallback;
}

}  // namespace

// A schema missing at the first call stays null for the life of the process, and its options keep
// their fallbacks.
AccessibilityPreferences::SystemOptions AccessibilityPreferences::desktopOptions() {
    // Opened once; GSettings itself follows later changes of the values.
    static GSettings* const interface = openSettings("org.gnome.desktop.interface");
    static GSettings* const a11y = openSettings("org.gnome.desktop.a11y.interface");
    SystemOptions options;
    // The desktop's key has the opposite sense, so the fallback true becomes reduceMotion false.
    options.reduceMotion = !readFlag(interface, "enable-animations", true);
    options.increaseContrast = readFlag(a11y, "high-contrast", false);
    // The desktop has no transparency switch of its own.
    options.reduceTransparency = false;
    return options;
}

AccessibilityPreferences::SystemOptions AccessibilityPreferences::systemOptions() {
    SystemOptionsProvider current;
    {
        // Only the copy is made under the lock. Calling the provider outside it lets a provider
        // install another one without deadlocking.
        std::lock_guard lock(providerMutex());
        current = provider();
    }
    return current ? current() : desktopOptions();
}

void AccessibilityPreferences::setSystemOptionsProviderForTesting(SystemOptionsProvider provider_) {
    std::lock_guard lock(providerMutex());
    provider() = std::move(provider_);
}

bool AccessibilityPreferences::animationsDisabled() {
    // The setting is tested first; when it is on, the system options are not read.
    return Preference::boolValue(Preference::Key::disableAnimations) || motionReductionEnabled();
}

bool AccessibilityPreferences::motionReductionEnabled() { return systemOptions().reduceMotion; }

bool AccessibilityPreferences::increasedContrastEnabled() {
    return systemOptions().increaseContrast;
}

bool AccessibilityPreferences::transparencyReductionEnabled() {
    return systemOptions().reduceTransparency;
}

double AccessibilityPreferences::adjustedDuration(double duration) {
    return animationsDisabled() ? 0.0 : duration;
}

}  // namespace mirl
