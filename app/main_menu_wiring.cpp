/*
 * Builds the menu controller and connects its commands to dialogs, the file system, D-Bus and the
 * session's windows. The make function fills an Application record with closures, moves it into
 * the controller, binds the items, and then wires the windows that exist and those made later. An
 * event filter gives shortcuts to a window when it is shown. Most closures hold the session by
 * reference, so the session has to outlive whatever can still call them. The controller goes back
 * to the caller, while the session and its windows keep a plain pointer to it.
 */
#include "app/main_menu_wiring.h"

#include <sys/stat.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <algorithm>

#include "app/app_session.h"
#include "app/application_menu_commands.h"
#include "app/debug_dump.h"
#include "app/main_menu_action_handler.h"
#include "app/open_panel_filters.h"
#include "app/open_url_window.h"
#include "foundation/info_dictionary.h"
#include "foundation/logger.h"
#include "foundation/ui/plain_text.h"
#include "foundation/ui/utility_alerts.h"
#include "foundation/ui/web_page_opener.h"
#include "foundation/utility_file_types.h"
#include "player/player_core.h"
#include "preferences/preference.h"
#include "window/main_window_controller.h"

namespace mirl {

namespace {

using Level = Logger::Level;

// Puts the menu's shortcuts into each player window as it first shows, and
// the commands' into each welcome window.
class PlayerWindowWatcher final : public QObject {
  public:
    // The controller is the QObject parent, so the watcher is destroyed with it and the reference
    // to the menus cannot dangle.
    PlayerWindowWatcher(AppSession& session, MenuController& menus)
        : QObject(&menus), session_(session), menus_(menus) {
        // A filter on the application sees the events of all widgets in the main thread, so
        // windows made later need no registration of their own.
        qApp->installEventFilter(this);
    }

  private:
    bool eventFilter(QObject* object, QEvent* event) override {
        // This runs for each event of the application, so the cheap tests come first. Returning
        // false lets the event go on to its receiver.
        if (event->type() != QEvent::Show || !object->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(object);
        // Child widgets get Show events too. Only top-level windows can match below.
        if (!widget->isWindow()) return false;
        for (MainWindowController* window : session_.shell().windows()) {
            if (window->widget() == widget) menus_.attachTo(widget);
        }
        // Showing a window again brings it here again. For player windows attachTo filters the
        // repeats by its own list.
        if (session_.shell().isWelcomeWindow(widget)) menus_.attachCommandsTo(widget);
        return false;
    }

    AppSession& session_;
    MenuController& menus_;
};

// Subtitles chosen alone go to the player last in front (the dialog was in
// front meanwhile), as a drop of them would; true when they were all
// subtitles and that player has media to add them to.
bool addChosenSubtitles(const QStringList& files) {
    // The reference is to the last active player, which can be one without media. Then there is
    // nothing to add subtitles to and the caller shows its alert.
    PlayerCore& player = PlayerCore::lastActive();
    if (!player.info().currentURL()) return false;
    const auto& subtitles = Utility::fileExtensionsByType().at(TrackType::sub);
    // All extensions are checked before anything is loaded. With one subtitle file and one text
    // document chosen, the result is false and the subtitle is not loaded either.
    for (const QString& file : files) {
        const std::string extension = Utility::lowerCasedExtension(file.toStdString());
        if (std::find(subtitles.begin(), subtitles.end(), extension) == subtitles.end())
            return false;
    }
    for (const QString& file : files)
        player.loadExternalSubFile(MediaURL{QUrl::fromLocalFile(file).toString().toStdString()},
                                   false);
    return true;
}

// Asks for files and opens them as media first. Subtitles are tried when no media opened, and the
// alert comes when that fails as well.
void openChosenFiles(AppSession& session, bool alternative) {
    const QStringList files = QFileDialog::getOpenFileNames(
        nullptr, "Choose Media File", QString(),
        QString::fromStdString(OpenPanelFilters::nameFilters(OpenPanelFilters::all())), nullptr,
        // The media choice names some forty patterns: the names alone.
        QFileDialog::HideNameFilterDetails);
    // An empty list means the dialog was cancelled, which is no error and shows no alert.
    if (files.isEmpty()) return;
    std::vector<MediaURL> urls;
    for (const QString& file : files) {
        urls.push_back(
            MediaURL{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded).toStdString()});
        if (Preference::boolValue(Preference::Key::recordRecentFiles))
            session.recentDocuments().noteNewRecentDocumentURL(urls.back().absoluteString());
    }
    // The alternative command names its target player itself, while the plain one leaves the
    // choice to PlayerCore. Both give the number of files opened.
    const auto opened = alternative
                            ? PlayerCore::activeOrNewForMenuAction(true).openURLs(urls, true)
                            : PlayerCore::openURLs(urls);
    // The order matters, since addChosenSubtitles loads files as a side effect: it runs only when
    // the count is 0.
    if (opened == 0 && !addChosenSubtitles(files)) session.shell().showAlert("nothing_to_open");
}

// The file as it was when the user was asked.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    static std::optional<FileIdentity> of(const std::string& path) {
        struct stat info {};
        // lstat does not follow a symbolic link, so the identity is that of the link itself, which
        // is also what std::filesystem::remove takes away. A path that cannot be examined gives no
        // identity.
        if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
        // The values are assigned by position, so this order has to match that of the fields.
        return FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
    }
    bool operator==(const FileIdentity& other) const {
        // An inode number can be used again after a file is deleted, so size and modification
        // time, down to the nanosecond, are compared as well.
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

// Carries out both kinds of removal and turns each ending into a FileRemoval. An empty braced
// result means removed, as that is the default outcome.
FileRemoval removeFile(const std::string& path, bool toTrash) {
    const auto failed = [](std::string error) {
        return FileRemoval{FileRemoval::Outcome::failed, std::move(error)};
    };
    // Taken before the question is shown, to be compared once it is answered.
    const auto before = FileIdentity::of(path);
    if (!before) return failed("the file is gone");
    if (toTrash) {
        // The desktop's Trash, where the file manager can restore it from.
        if (QFile::moveToTrash(QString::fromStdString(path))) return {};
        return failed("the file cannot be moved to the trash");
    }
    // Removing for good asks first, and removes only the file that was
    // asked about.
    QMessageBox question(QMessageBox::Warning, "Delete File", QString(),
                         QMessageBox::Cancel | QMessageBox::Yes);
    // Pressing Enter at once cancels, so deleting takes a deliberate choice.
    question.setDefaultButton(QMessageBox::Cancel);
    setPlainText(&question,
                 "Delete \u201c" +
                     QString::fromStdString(std::filesystem::path(path).filename().string()) +
                     "\u201d permanently? This cannot be undone.");
    // exec runs its own event loop until the user answers. In that time the file can be replaced,
    // edited or deleted by others.
    const auto answer = question.exec();
    // Closing the box or pressing Escape counts as Cancel and so ends here as declined, which is
    // kept apart from a failure.
    if (answer != QMessageBox::Yes) return {FileRemoval::Outcome::declined, {}};
    // A file that has vanished has no identity now, which also differs from the first one and ends
    // here.
    if (FileIdentity::of(path) != before)
        return failed("the file changed while the question was asked");
    std::error_code error;
    // This overload reports through the error code instead of throwing.
    if (!std::filesystem::remove(path, error)) return failed(error.message());
    return {};
}

// Asks the desktop's file manager over the session bus to open the folder with the file selected.
// ShowItems takes a list of URIs and a startup id.
void showInFileManager(const std::string& path) {
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                                       "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{QUrl::fromLocalFile(QString::fromStdString(path)).toString()} << QString();
    // send does not wait for a reply. The warning therefore covers a message that could not be
    // sent, not a file manager that refused the request.
    if (!QDBusConnection::sessionBus().send(call))
        Logger::log("Cannot reach the file manager to show the file", Level::warning);
}

// The user's download folder (the XDG one, else ~/Downloads).
std::filesystem::path downloadFolder() {
    // Qt gives an empty string when it cannot determine the location, and then the home folder is
    // the base.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty()) folder = QDir::homePath() + "/Downloads";
    return folder.toStdString();
}

// Writes the dump for all player cores and reports the result in a modal box, whose icon tells
// failure from success.
void writeDebugDump(DebugDump& dump) {
    const DebugDump::Outcome outcome = dump.write(downloadFolder(), PlayerCore::playerCores());
    QMessageBox box(outcome.failed ? QMessageBox::Critical : QMessageBox::Information,
                    QString::fromStdString(outcome.title), QString::fromStdString(outcome.title),
                    QMessageBox::Ok);
    setPlainInformativeText(&box, QString::fromStdString(outcome.informativeText));
    box.exec();
}

}  // namespace

// The steps depend on their order: the prompts are copied before the record is moved away, and the
// items are bound before windows are wired to the controller.
std::unique_ptr<MenuController> MainMenuWiring::make(AppSession& session) {
    MenuController::Application app;
    app.openFile = [&session](bool alternative) { openChosenFiles(session, alternative); };
    app.openURL = [](bool alternative) { OpenURLWindow::shared().showForMenu(alternative); };
    app.newWindow = ApplicationMenuCommands::menuNewWindow;
    // The lambda is stored in a std::function, which has to be copyable, so the dump is held by a
    // shared pointer. Copies of the command then use the same object, and it lasts from one call
    // to the next.
    app.dumpDebugInfo = [dump = std::make_shared<DebugDump>()] { writeDebugDump(*dump); };
    // Commands left unset here hide their items in bindMenuItems. The highlights need both a
    // website and a guide.
    if (const auto website = InfoDictionary::shared().websiteURL()) {
        app.openWebsite = [url = *website] { openWebPage(url); };
        if (session.windows.guide) app.showHighlights = [&session] { session.showHighlights(); };
    }
    app.showPreferences = [&session] { session.showPreferences(); };
    app.showAbout = [&session] { session.showAboutWindow(); };
    app.showPrivacyCenter = [&session] { session.showPrivacyCenter(); };
    app.showHistory = [&session] { session.showHistoryWindow(); };
    // The preference is read when the command runs, so it toggles the state of that moment.
    app.toggleIncognitoMode = [&session] {
        session.setPrivacyMode(!Preference::boolValue(Preference::Key::incognitoMode));
    };
    app.quit = [&session] { session.quit(0); };
    app.recentDocuments = [&session] { return session.recentDocuments().recentDocumentURLs(); };
    // The result is the number of files opened. A recent entry that opens nothing ends in the same
    // alert as the open panel.
    app.openRecentDocument = [&session](const std::string& url) {
        if (PlayerCore::openURLs({MediaURL{url}}) == 0)
            session.shell().showAlert("nothing_to_open");
    };
    app.clearRecentDocuments = [&session] { session.recentDocuments().clearRecentDocuments(); };
    // This may give no player, in which case the controller falls back to PlayerCore::active().
    app.keyPlayer = [&session] { return session.shell().mainWindowPlayer(); };
    // Players are matched by address, as the question is which window holds this very object. A
    // player without a window in the shell gives null, which the callers check.
    app.windowOf = [&session](PlayerCore& player) -> MainWindowController* {
        for (MainWindowController* window : session.shell().windows()) {
            if (&window->player() == &player) return window;
        }
        return nullptr;
    };
    // The flag separates a cancelled prompt from one confirmed with no text: the first gives no
    // value, the second an empty string.
    app.prompts.jumpTo = [](const std::string& initial) -> std::optional<std::string> {
        bool confirmed = false;
        const QString text =
            QInputDialog::getText(nullptr, "Jump to", "Jump to (hh:mm:ss):", QLineEdit::Normal,
                                  QString::fromStdString(initial), &confirmed);
        if (!confirmed) return std::nullopt;
        return text.toStdString();
    };
    app.prompts.openFile =
        [](const std::string& title, const std::string& folder,
           const std::vector<std::string>& extensions) -> std::optional<std::string> {
        // The extensions become one unnamed filter: "srt" and "ass" give "(*.srt *.ass)".
        QStringList patterns;
        for (const auto& extension : extensions)
            patterns << "*." + QString::fromStdString(extension);
        const QString file = QFileDialog::getOpenFileName(nullptr, QString::fromStdString(title),
                                                          QString::fromStdString(folder),
                                                          "(" + patterns.join(' ') + ")");
        if (file.isEmpty()) return std::nullopt;
        return file.toStdString();
    };
    app.prompts.remove = removeFile;
    app.prompts.showInFileManager = showInFileManager;
    app.prompts.alert = [&session](const std::string& key) { session.shell().showAlert(key); };

    // Copied before app is moved into the controller on the next line. The window callbacks below
    // keep copies of their own.
    const MainMenuActionHandler::Prompts prompts = app.prompts;
    auto menus = std::make_unique<MenuController>(std::move(app));
    menus->bindMenuItems();
    // No one stores this pointer, because the controller owns the watcher as its child.
    new PlayerWindowWatcher(session, *menus);
    MenuController* controller = menus.get();
    const auto makeMenuBar = [controller](QWidget& window) {
        return controller->makeMenuBar(window);
    };
    // Each window's bar, and the menu's actions that its key commands name
    // (the menu's item can be off while its menu is closed).
    const auto wire = [makeMenuBar, prompts](MainWindowController& window) {
        // The factory hands out bars that share one set of menus, so a change to an item shows in
        // all windows.
        window.setMenuBarFactory(makeMenuBar);
        PlayerCore* player = &window.player();
        // The handler is made for this one call and names the window's own player, whichever
        // window is in front. The bool passes through unchanged.
        window.onDeleteCurrentFile = [player, prompts](bool hard) {
            MainMenuActionHandler(*player, prompts).menuDeleteCurrentFile(hard);
        };
        window.onToggleLiveCaptions = [player, prompts] {
            MainMenuActionHandler(*player, prompts).menuToggleLiveCaptions();
        };
    };
    // Windows that exist already are wired here, and the hook below covers the later ones. Leaving
    // out either would leave some windows without a menu bar factory.
    for (MainWindowController* window : session.shell().windows()) wire(*window);
    session.shell().onWindowMade = wire;
    session.onDisableMenus = [controller] { controller->disableAllMenus(); };
    // An alert that asks for it has the menu off while it is open.
    Utility::setMenuEnabler([guarded = QPointer<MenuController>(controller)](bool enabled) {
        // The enabler is registered outside the session and may be called after the controller is
        // gone. The QPointer is null by then and the call does nothing.
        if (!guarded) return;
        if (enabled) {
            guarded->enableAllMenus();
        } else {
            guarded->disableAllMenus();
        }
    });
    session.onOpenFilePanel = [&session] { openChosenFiles(session, false); };
    // A new set of bindings replaces the shortcuts, titles and amounts of the items it names, and
    // the extra bindings are rebuilt.
    session.shell().onKeyBindings = [controller](const std::vector<KeyMapping>& bindings) {
        controller->updateKeyEquivalentsFrom(bindings);
    };
    // The caller has to keep the controller alive while the session or its windows can call the
    // hooks set above.
    return menus;
}

}  // namespace mirl
