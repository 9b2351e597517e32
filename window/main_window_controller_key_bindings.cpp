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

// The key goes to the plug-ins' manager along with a callable that looks it up in the player's
// bindings. The result is true only if that callable ran and found a binding; it writes to a local
// by reference, so it has to run before this method returns.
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
            // The menu's commands are tried first, and the rest go to the dispatcher. A key that
            // has a binding counts as handled whatever handleKeyBinding returns.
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
    // Exactly two words: "cycle pause" is answered here, while the same with a third word, or
    // "cycle" on a property not listed below, is left to handleKeyBinding.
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
    // Posted so that the handler that asked for it can return first. The task holds its own copy
    // of onQuit and so does not depend on this controller still existing.
    platform::dispatch::MainQueue::post([quit = onQuit] {
        if (quit) quit();
    });
}

std::optional<std::int32_t> MainWindowController::runPlaybackCommand(const std::string& rawAction) {
    return controller_.command(rawAction, Level::debug);
}

// Passes on the handler's own result, so false means either that the command failed or that no
// handler is registered for its word.
bool MainWindowController::runWindowCommand(const WindowCommand& command) {
    if (const WindowCommandHandlers::Handler* handler = commandHandlers_.find(command.word)) {
        return (*handler)();
    }
    log("The window has no handler for the command " + std::string(command.word), Level::error);
    return false;
}

// The callbacks are tested when a command runs, not when it is registered, so they may be set
// after this call.
void MainWindowController::addKeyBindingCommands() {
    // The application gives the window these actions; a window without one
    // says so instead of doing nothing.
    const auto notAvailable = [this](std::string_view word) {
        log("The command " + std::string(word) + " is not available", Level::warning);
        return false;
    };
    commandHandlers_.add("open-file", [] {
        ApplicationCommands::openFile();
        return true;
    });
    commandHandlers_.add("open-url", [] {
        ApplicationCommands::openURL(false);
        return true;
    });
    commandHandlers_.add("show-current-file-in-finder", [this] { return showInFileManager(); });
    for (const bool hard : {false, true}) {
        // word views a string literal, so the copy kept in the handler stays valid after the loop.
        const std::string_view word = hard ? "delete-current-file-hard" : "delete-current-file";
        commandHandlers_.add(word, [this, notAvailable, word, hard] {
            if (!onDeleteCurrentFile) return notAvailable(word);
            onDeleteCurrentFile(hard);
            return true;
        });
    }
    commandHandlers_.add("toggle-live-captions", [this, notAvailable] {
        if (!onToggleLiveCaptions) return notAvailable("toggle-live-captions");
        onToggleLiveCaptions();
        return true;
    });
}

// True means that the request was sent, not that the file was shown: the call is asynchronous, and
// a refusal turns up later, in the log only. Network resources and a player without a URL are
// turned away first.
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
    // ShowItems takes a list of URIs and a startup id, in this order; a single file still has to
    // travel as a list.
    call << QStringList{QString::fromStdString(url->absoluteString())} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), window_);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, window_, [this, watcher] {
        if (watcher->isError()) {
            log("The file manager did not show the file: " +
                    watcher->error().message().toStdString(),
                Level::warning);
        }
        // Deleted later because the watcher is still emitting the signal this handler serves.
        watcher->deleteLater();
    });
    return true;
}

}  // namespace mirl
