// Keys and key bindings: the window's own keys looked up in the player's
// bindings, the main menu's keys the window answers for, and the
// application-level commands the window performs.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QKeyEvent>

#include "foundation/application_commands.h"
#include "key-bindings/key_code_helper.h"
#include "key-bindings/ui/qt_key_event.h"
#include "platform/dispatch/main_queue.h"
#include "player/playback_controller.h"
#include "player/player_core.h"
#include "player/plugin_input_manager.h"
#include "window/main_window_controller.h"

namespace mirl {

namespace {

using Level = Logger::Level;

}  // namespace

bool MainWindowController::keyDown(QKeyEvent& event) {
    const std::string key = KeyCodeHelper::normalizePlaybackKey(
        KeyCodeHelper::playbackKeyCode(QtKeyEvent::keyEvent(event)));
    bool handled = false;
    const std::map<std::string, std::any> arguments = {
        {"x", 0.0}, {"y", 0.0}, {"isRepeat", event.isAutoRepeat()}};
    PluginInputManager::handle(
        key, PluginInputManager::Event::keyDown, player_, {arguments},
        [&] {
            const auto& bindings = PlayerCore::keyBindings();
            const auto found = bindings.find(key);
            if (found == bindings.end()) return false;
            if (!performMenuKeyEquivalent(found->second)) handleKeyBinding(found->second);
            handled = true;
            return true;
        },
        [] {});
    return handled;
}

bool MainWindowController::performMenuKeyEquivalent(const KeyMapping& keyBinding) {
    // On the desktop these keys belong to the main menu's items, which take
    // them before the window does; until that menu exists the window answers
    // for the items as they would.
    if (keyBinding.isMirlCommand()) return false;
    const std::vector<std::string>& words = keyBinding.action();
    if (words.size() != 2 || words[0] != "cycle") return false;
    if (words[1] == "pause") {
        player_.togglePause();
    } else if (words[1] == "mute") {
        player_.toggleMute();
    } else if (words[1] == "ontop") {
        setWindowFloatingOnTop(!isOntop_, true);
    } else {
        return false;
    }
    return true;
}

bool MainWindowController::handleKeyBinding(const KeyMapping& keyBinding) {
    return dispatch_.handleKeyBinding(keyBinding);
}

void MainWindowController::abLoop() { player_.abLoop(); }

void MainWindowController::quitLater() {
    platform::dispatch::MainQueue::post([quit = onQuit] {
        if (quit) quit();
    });
}

std::optional<std::int32_t> MainWindowController::runPlaybackCommand(const std::string& rawAction) {
    return controller_.command(rawAction, Level::debug);
}

bool MainWindowController::handleMirlCommand(MirlCommand command) {
    auto run = [this, command](const std::function<void()>& action) {
        if (action) {
            action();
            return true;
        }
        log("The command " + std::string(rawValue(command)) + " is not available", Level::warning);
        return false;
    };
    switch (command) {
        case MirlCommand::openFile:
            ApplicationCommands::openFile();
            return true;
        case MirlCommand::openURL:
            ApplicationCommands::openURL(false);
            return true;
        case MirlCommand::biggerWindow:
            menuChangeWindowSize(menu_tag::WindowSize::bigger);
            return true;
        case MirlCommand::smallerWindow:
            menuChangeWindowSize(menu_tag::WindowSize::smaller);
            return true;
        case MirlCommand::fitToScreen:
            menuChangeWindowSize(menu_tag::WindowSize::fitToScreen);
            return true;
        case MirlCommand::showCurrentFileInFinder:
            return showInFileManager();
        case MirlCommand::audioPanel:
            showSettingsSidebar(TabViewType::audio);
            return true;
        case MirlCommand::videoPanel:
            showSettingsSidebar(TabViewType::video);
            return true;
        case MirlCommand::subPanel:
            showSettingsSidebar(TabViewType::sub);
            return true;
        case MirlCommand::deleteCurrentFile:
        case MirlCommand::deleteCurrentFileHard:
            if (!onDeleteCurrentFile) return run({});
            onDeleteCurrentFile(command == MirlCommand::deleteCurrentFileHard);
            return true;
        case MirlCommand::toggleLiveCaptions:
            return run(onToggleLiveCaptions);
    }
    return false;
}

bool MainWindowController::showInFileManager() {
    const auto url = player_.info().currentURL();
    if (!url || player_.info().isNetworkResource) {
        log("No local file to show in the file manager", Level::warning);
        return false;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        log("Cannot reach the file manager to show the file: no session bus", Level::warning);
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                                       "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{QString::fromStdString(url->absoluteString)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), window_);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, window_, [this, watcher] {
        if (watcher->isError()) {
            log("The file manager did not show the file: " +
                    watcher->error().message().toStdString(),
                Level::warning);
        }
        watcher->deleteLater();
    });
    return true;
}

}  // namespace mirl
