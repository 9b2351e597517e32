/*
 * Forwards each application-wide command to a function kept in one process-wide table. Installing
 * replaces the whole table and uninstalling empties it, and an entry left empty makes its command
 * log a warning and return. The table has no lock, so installing and calling belong on the same
 * thread.
 */
#include "foundation/application_commands.h"

#include <string>

#include "foundation/logger.h"

namespace mirl {

namespace {

// Built on first use, so the table exists even for a caller that runs during static
// initialisation.
ApplicationCommands::Commands& installed() {
    static ApplicationCommands::Commands commands;
    return commands;
}

template <typename Function, typename... Arguments>
void run(const Function& command, const char* name, Arguments... arguments) {
    // An empty std::function throws when called, so the check must come before the call.
    if (!command) {
        Logger::log(std::string("The application command ") + name + " is not available",
                    Logger::Level::warning);
        return;
    }
    command(arguments...);
}

}  // namespace

void ApplicationCommands::install(Commands commands) { installed() = std::move(commands); }
// Assigning an empty table also destroys the installed functions and whatever they captured.
void ApplicationCommands::uninstall() { installed() = {}; }

void ApplicationCommands::setPrivacyMode(bool enabled) {
    run(installed().setPrivacyMode, "setPrivacyMode", enabled);
}
void ApplicationCommands::clearPlaybackIdentityMetadata() {
    run(installed().clearPlaybackIdentityMetadata, "clearPlaybackIdentityMetadata");
}
void ApplicationCommands::clearRecentDocuments() {
    run(installed().clearRecentDocuments, "clearRecentDocuments");
}
void ApplicationCommands::showPreferences() { run(installed().showPreferences, "showPreferences"); }
void ApplicationCommands::showPrivacyCenter() {
    run(installed().showPrivacyCenter, "showPrivacyCenter");
}
void ApplicationCommands::showHistoryWindow() {
    run(installed().showHistoryWindow, "showHistoryWindow");
}
void ApplicationCommands::showWelcomeWindow() {
    run(installed().showWelcomeWindow, "showWelcomeWindow");
}
void ApplicationCommands::openFile() { run(installed().openFile, "openFile"); }
void ApplicationCommands::openURL(bool alternative) {
    run(installed().openURL, "openURL", alternative);
}
void ApplicationCommands::terminate() { run(installed().terminate, "terminate"); }

}  // namespace mirl
