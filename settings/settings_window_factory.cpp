/*
 * Builds the settings window in one call. The English texts are registered first and only once per
 * process; then the eight panes are made and handed, with ownership, to the window controller. A
 * pane's place in the vector is the index by which the window and its sidebar know it, so the
 * order here is part of the interface to callers that show a pane by number. The window gets its
 * way to the privacy center as a callback and does not depend on the application shell.
 */
#include "settings/settings_window_factory.h"

#include "foundation/application_commands.h"
#include "foundation/localization.h"
#include "settings/pref_codec_view_controller.h"
#include "settings/pref_control_view_controller.h"
#include "settings/pref_general_view_controller.h"
#include "settings/pref_key_binding_view_controller.h"
#include "settings/pref_network_view_controller.h"
#include "settings/pref_sub_view_controller.h"
#include "settings/pref_ui_view_controller.h"
#include "settings/pref_utils_view_controller.h"

namespace mirl {

namespace {

// The English texts of the alerts and prompts the panes show by key.
void registerSettingsStrings() {
    // Texts with placeholders depend on the order in which their caller supplies the values:
    // "alert.set_default.success" takes the number of types set first and the number that failed
    // second. Its wording is also compared in the window test, which looks for "of N file types (0
    // could not be set)".
    Localization::registerStrings({
        {"alert.config.new.title", "New Configuration"},
        {"alert.config.new.message", "Name of the new configuration:"},
        {"alert.config.duplicate.title", "Duplicate Configuration"},
        {"alert.config.duplicate.message", "Name of the copy:"},
        {"alert.config.rename.title", "Rename Configuration"},
        {"alert.config.rename.message", "New name of the configuration:"},
        {"alert.config.file_existing.title", "The file already exists"},
        {"alert.config.file_existing.message",
         "A configuration file of that name exists already. Show it in the file manager?"},
        {"alert.config.cannot_create", "Cannot create the configuration file. %@"},
        {"alert.config.cannot_write", "Cannot save the configuration file."},
        {"alert.config.cannot_write_binding",
         "This key binding cannot be saved to a configuration file: %@"},
        {"alert.keybinding_config.error",
         "Cannot read the key binding configuration \"%@\". The default configuration is used."},
        {"alert.error_deleting_file", "Cannot delete the configuration file."},
        {"alert.duplicate_config",
         "The default configuration cannot be changed. Duplicate it to make your own."},
        {"alert.clear_watch_later.title", "Clear resume positions?"},
        {"alert.clear_watch_later.message", "Every saved playback position will be erased."},
        {"alert.clear_history.title", "Clear the playback history?"},
        {"alert.clear_history.message", "The history and the recent files will be erased."},
        {"alert.clear_cache.title", "Clear the thumbnail cache?"},
        {"alert.clear_cache.message", "Seek-bar thumbnails will be made again when needed."},
        {"alert.set_default.success",
         "MirlPlay is now the default player of %d file types (%d could not be set)."},
        {"alert.preference.restart_failed",
         "MirlPlay could not be started again. The new language takes effect at the next start."},
        {"input.invalid_name", "A name cannot contain \"/\", or be \".\" or \"..\"."},
    });
}

}  // namespace

std::unique_ptr<LiquidSettingsWindowController> makeSettingsWindowController() {
    // A function-local static is initialised once, so a second window does not register the texts
    // again. The comma expression runs the registration and yields true as the value to keep. It
    // stands before the panes so that the texts are there when they are made.
    static const bool registered = (registerSettingsStrings(), true);
    (void)registered;
    std::vector<std::unique_ptr<PreferenceViewController>> panes;
    panes.push_back(std::make_unique<PrefGeneralViewController>());
    panes.push_back(std::make_unique<PrefUIViewController>());
    panes.push_back(std::make_unique<PrefCodecViewController>());
    panes.push_back(std::make_unique<PrefSubViewController>());
    panes.push_back(std::make_unique<PrefNetworkViewController>());
    panes.push_back(std::make_unique<PrefControlViewController>());
    panes.push_back(std::make_unique<PrefKeyBindingViewController>());
    panes.push_back(std::make_unique<PrefUtilsViewController>());
    // The vector's panes move into the controller, which owns them from here on. The callback
    // captures nothing and looks up the command when it runs, so commands installed after the
    // window was made are still the ones reached.
    return std::make_unique<LiquidSettingsWindowController>(
        std::move(panes), [] { ApplicationCommands::showPrivacyCenter(); });
}

}  // namespace mirl
