#include "foundation/logger_environment.h"

#include "foundation/settings_access.h"
#include "platform/files/base_folders.h"

namespace mirl::logger_environment {

Settings readSettings() {
    Settings settings;
    settings.enableAdvancedSettings = settings_access::boolSetting("enableAdvancedSettings", false);
    settings.enableLogging =
        settings.enableAdvancedSettings && settings_access::boolSetting("enableLogging", false);
    settings.logLevel = settings_access::integerSetting("logLevel", 1);
    return settings;
}

std::filesystem::path logsFolder() {
    return platform::files::BaseFolders::appStateFolder() / "Logs";
}

}  // namespace mirl::logger_environment
