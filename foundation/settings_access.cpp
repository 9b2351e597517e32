/*
 * Looks settings up by key in the shared standard store on every call and keeps no copy of its
 * own.
 */
#include "foundation/settings_access.h"

#include "platform/defaults/user_defaults.h"

namespace mirl::settings_access {

using platform::defaults::UserDefaults;

bool boolSetting(const std::string& key, bool registeredDefault) {
    UserDefaults& store = UserDefaults::standard();
    // A bool result alone cannot tell a missing key from a stored false, so presence is tested
    // first.
    return store.object(key) ? store.boolValue(key) : registeredDefault;
}

int64_t integerSetting(const std::string& key, int64_t registeredDefault) {
    UserDefaults& store = UserDefaults::standard();
    return store.object(key) ? store.integer(key) : registeredDefault;
}

void setBoolSetting(const std::string& key, bool value) {
    UserDefaults::standard().set(key, platform::defaults::Value(value));
}

}  // namespace mirl::settings_access
