/*
 * Builds what a player needs from the application (engine and playback, window, welcome window,
 * thumbnails) and carries the player's requests on to the shared services and to the callbacks the
 * session sets. A player's playback has to be made before its main window, because the window
 * looks up the engine that was stored under the player's number. Alerts, questions and password
 * prompts fork on alertsToStandardError: either a dialog is shown, or a line is printed and an
 * answer given without the user. Callbacks are looked up when they are needed, so the session can
 * set or clear them while players live on.
 */
#include "app/app_player_shell.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <cstdio>

#include "app/encrypted_media_unlock.h"
#include "app/open_url_window.h"
#include "app/playable_file_listing.h"
#include "app/qt_encrypted_media_unlock_prompts.h"
#include "browser/web_browser_window_controller.h"
#include "engine/av_player_engine.h"
#include "engine/ui/video_view.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/ui/utility_alerts.h"
#include "platform/dispatch/main_queue.h"
#include "player/controller_playback.h"
#include "player/encrypted_media_playback_coordinator.h"
#include "player/engine_thumbnails.h"
#include "player/player_core.h"
#include "preferences/preference.h"
#include "welcome-privacy-history/history_controller.h"
#include "welcome-privacy-history/privacy_launch_coordinator.h"
#include "welcome-privacy-history/ui/initial_window_controller.h"
#include "window/main_window_controller.h"

namespace mirl {

namespace {

// Without a screen there is no welcome window to show or close.
class AbsentWelcomeWindow final : public PlayerWelcomeWindow {
  public:
    bool loaded() const override { return false; }
    void showWindow() override {}
    void close() override {}
    void reloadData() override {}
    void loadLastPlaybackInfo() override {}
};

}  // namespace

// Without a screen nobody can type a password: the file is reported as
// locked on standard error and stays closed.
class AppPlayerShell::StandardErrorUnlockPrompts final : public EncryptedMediaUnlockPrompts {
  public:
    // Always answers with no password. The answer comes on a later turn of the main queue, so the
    // caller has returned from this call before done runs, as it would with a real dialog.
    void requestPassword(const std::string& filename, PlayerWindow*,
                         std::function<void(std::optional<std::string>)> done) override {
        // The file name is captured by copy because the reference passed in may no longer be valid
        // when the block runs.
        platform::dispatch::MainQueue::post([filename, done = std::move(done)] {
            std::fprintf(stderr,
                         "MirlPlay: \u201c%s\u201d is encrypted; without a screen its "
                         "password cannot be asked for.\n",
                         filename.c_str());
            done(std::nullopt);
        });
    }
    void showPlaybackError(const std::string&, PlayerWindow*,
                           std::function<void(bool)> done) override {
        // Answers false at once in place of the user, again on a later turn and never from inside
        // the call.
        platform::dispatch::MainQueue::post([done = std::move(done)] { done(false); });
    }
};

// The prompts are made first because the unlocker is constructed with a reference to them. The
// members are declared in the same order, so on destruction the unlocker goes before the prompts
// it refers to.
AppPlayerShell::AppPlayerShell(Options options) : options_(options) {
    if (options_.alertsToStandardError) {
        unlockPrompts_ = std::make_unique<StandardErrorUnlockPrompts>();
    } else {
        unlockPrompts_ = std::make_unique<QtEncryptedMediaUnlockPrompts>();
    }
    unlock_ = std::make_unique<EncryptedMediaUnlock>(*unlockPrompts_);
}

// Defined here and not in the header, where the prompt and unlocker types are only forward
// declared: their unique_ptr members need the complete types to delete them.
AppPlayerShell::~AppPlayerShell() = default;

std::unique_ptr<PlayerPlayback> AppPlayerShell::makePlayback(PlayerCore& player) {
    auto engine = AVPlayerEngine::create();
    // The playback and this map share the engine. A second playback for the same player number
    // replaces the entry, and a window made after that draws from the newer engine.
    engines_[player.playerNumber()] = engine;
    return std::make_unique<ControllerPlayback>(player, engine);
}

// Call only after makePlayback() for the same player: without a stored engine the lookup by player
// number throws std::out_of_range.
std::unique_ptr<PlayerWindow> AppPlayerShell::makeMainWindow(PlayerCore& player) {
    // The cast is unchecked and relies on the player's playback being the ControllerPlayback that
    // makePlayback() returned.
    auto& playback = static_cast<ControllerPlayback&>(player.playback());
    // The view shows what the real engine's player draws.
    const auto& engine = engines_.at(player.playerNumber());
    // The view factory captures its own copy of the shared pointer, so the engine stays alive for
    // as long as the window keeps the factory, whatever happens to the map entry.
    auto window = std::make_unique<MainWindowController>(
        player, engine,
        [engine](int playerNumber, QWidget* parent) {
            return new VideoView(engine, playerNumber, parent);
        },
        playback.controller(), options_.alertsToStandardError);
    window->onUserClose = [this](MainWindowController& closed) {
        if (onWindowClosedByUser) onWindowClosedByUser(closed);
    };
    window->onQuit = [this] { terminateApplication(); };
    // The caller owns the window; the list holds plain pointers that activeWindow() follows, so a
    // window has to live as long as it is looked up here. It is listed before onWindowMade runs,
    // so that callback already finds it in windows().
    windows_.push_back(window.get());
    if (onWindowMade) onWindowMade(*window);
    return window;
}

std::unique_ptr<PlayerWelcomeWindow> AppPlayerShell::makeInitialWindow(PlayerCore& player) {
    if (!appDelegate_) return std::make_unique<AbsentWelcomeWindow>();
    auto window = std::make_unique<InitialWindowController>(player, privacyGate(), *appDelegate_);
    // QPointer turns null when its widget is destroyed. Dropping those entries before adding a new
    // one keeps the list from growing with each welcome window that has come and gone.
    std::erase_if(welcomeWindows_, [](const QPointer<QWidget>& made) { return made.isNull(); });
    welcomeWindows_.emplace_back(&window->window());
    return window;
}

// Expects a real widget, since it compares plain addresses and an entry whose window is gone holds
// null.
bool AppPlayerShell::isWelcomeWindow(const QWidget* widget) const {
    return std::any_of(welcomeWindows_.begin(), welcomeWindows_.end(),
                       [widget](const QPointer<QWidget>& made) { return made == widget; });
}

std::unique_ptr<PlayerThumbnails> AppPlayerShell::makeThumbnails(PlayerCore& player) {
    return std::make_unique<EngineThumbnails>(player.thumbnailQueue(), player.cacheWriteQueue());
}

// Null when no window of the application has the focus, and also when the active one is something
// else, such as a dialog or a welcome window. Callers have to handle both.
MainWindowController* AppPlayerShell::activeWindow() const {
    const QWidget* active = QApplication::activeWindow();
    if (!active) return nullptr;
    for (MainWindowController* window : windows_) {
        if (window->widget() == active) return window;
    }
    return nullptr;
}

PlayerCore* AppPlayerShell::mainWindowPlayer() {
    MainWindowController* window = activeWindow();
    return window ? &window->player() : nullptr;
}

PlayerWindow* AppPlayerShell::keyWindow() { return activeWindow(); }

EncryptedMediaPlaybackCoordinator* AppPlayerShell::encryptedMediaPlaybackCoordinator() {
    return unlock_.get();
}

bool AppPlayerShell::hasPendingBrowserHandoff() const {
    return WebBrowserWindowController::pendingHandoffBrowser() != nullptr;
}

void AppPlayerShell::pausePendingHandoffBrowser() {
    if (auto* browser = WebBrowserWindowController::pendingHandoffBrowser()) {
        // The pending browser is cleared before it is paused, so anything that asks during the
        // pause finds no handoff left and the same one is not taken twice.
        WebBrowserWindowController::setPendingHandoffBrowser(nullptr);
        browser->pauseWebContent();
    }
}

// Without a pending browser the answer runs at once, inside this call. Otherwise the callback
// moves to the browser, which has the failure to report.
void AppPlayerShell::reportPlaybackHandoffFailed(std::function<void()> answered) {
    auto* browser = WebBrowserWindowController::pendingHandoffBrowser();
    if (!browser) return answered();
    WebBrowserWindowController::setPendingHandoffBrowser(nullptr);
    browser->reportPlaybackHandoffFailed(std::move(answered));
}

// The session's check for the end of playback asks this, so that a run does not end while a
// password is still being tried.
bool AppPlayerShell::isUnlockingEncryptedMedia() const { return unlock_->isUnlocking(); }

// Chosen anew on each call, so setPrivacyGate(nullptr) takes effect at once. The session relies on
// this in its destructor: the gate is its own member, while the players may keep this shell
// longer.
PrivacyLaunchCoordinator& AppPlayerShell::privacyGate() {
    return options_.gate ? *options_.gate : PrivacyLaunchCoordinator::shared();
}

void AppPlayerShell::presentWelcomeForPrivacyIfNeeded() {
    if (onPresentWelcome) onPresentWelcome();
}

void AppPlayerShell::showLoadingScreen(PlayerCore& player) {
    player.log("Loading network media", Logger::Level::debug);
    OpenURLWindow::shared().showLoadingScreen(player);
}

// exists() comes first, so shared() is reached only when there already is a window; the two
// methods below keep the same order.
bool AppPlayerShell::isOpenURLPanelVisible() const {
    return OpenURLWindow::exists() && OpenURLWindow::shared().isVisible();
}

// Does not go through showAlert(), so nothing is added to alertsShown(), the list the session
// searches for "error_open" when it picks the exit status.
void AppPlayerShell::openURLPanelFailedToLoad(const std::string& detail) {
    // The panel takes the alert's place: it says why, and so does the
    // terminal where alerts go there.
    if (options_.alertsToStandardError) printAlert("error_open", detail);
    if (OpenURLWindow::exists())
        OpenURLWindow::shared().failedToLoadURL(alertLine("error_open", detail));
}

void AppPlayerShell::closeOpenURLWindow() {
    if (OpenURLWindow::exists()) OpenURLWindow::shared().closeWindow();
}

void AppPlayerShell::addPlaybackHistory(const MediaURL& url, double duration) {
    usedHistory_ = true;
    HistoryController::shared().add(url.absoluteString(), duration);
}

bool AppPlayerShell::liveCaptionsEnabled() const {
    return Preference::boolValue(Preference::Key::liveCaptionsEnabled);
}

void AppPlayerShell::showAlert(const std::string& key) { showAlert(key, ""); }

// Both lists grow together, so entry i of one belongs to entry i of the other; the overload
// without detail passes an empty text to keep them level. Recording comes before the fork, so
// printed alerts count too. The session compares these keys literally: "error_open" or
// "nothing_to_open" among them makes the run end with status 1.
void AppPlayerShell::showAlert(const std::string& key, const std::string& detail) {
    alertsShown_.push_back(key);
    alertDetails_.push_back(detail);
    if (options_.alertsToStandardError) return printAlert(key, detail);
    Utility::showAlert(key, std::nullopt, std::nullopt, Utility::AlertStyle::critical, nullptr,
                       std::nullopt, false, detail);
}

void AppPlayerShell::showAlertAlsoOnStandardError(const std::string& key,
                                                  const std::string& detail) {
    // Prints only when there is a screen, because showAlert() prints by itself when there is none.
    // Either way the line appears once.
    if (!options_.alertsToStandardError) printAlert(key, detail);
    showAlert(key, detail);
}

std::string AppPlayerShell::alertLine(const std::string& key, const std::string& detail) {
    std::string text = Localization::string("alert." + key);
    // One line: the detail's paragraphs joined.
    std::string line = detail;
    // "a.mp4\n\nNot found" becomes "a.mp4: Not found". The search goes on from the place just
    // replaced, which no longer holds a line break, so the loop moves forward and ends.
    for (auto at = line.find("\n\n"); at != std::string::npos; at = line.find("\n\n", at))
        line.replace(at, 2, ": ");
    if (!line.empty()) text += " " + line;
    return text;
}

void AppPlayerShell::printAlert(const std::string& key, const std::string& detail) {
    std::fprintf(stderr, "MirlPlay: %s\n", alertLine(key, detail).c_str());
}

void AppPlayerShell::quickFontPickerWindow(
    const std::optional<std::string>& selecting,
    std::function<void(std::optional<std::string>)> callback) {
    // With no player window active the picker gets no parent.
    MainWindowController* window = activeWindow();
    Utility::quickFontPickerWindow(
        selecting, window ? window->widget() : nullptr,
        [callback = std::move(callback)](const std::optional<std::string>& chosen) {
            callback(chosen);
        });
}

// Responses count up from kFirstButtonReturn in the order of alert.buttons. In both modes this
// returns before the completion runs, so the caller must not expect an answer on return.
void AppPlayerShell::presentPopUpAlert(const PopUpAlert& alert, PopUpAlertCompletion completion) {
    std::string message = Localization::string(alert.messageKey, alert.messageDefault);
    // A text without arguments skips formatting and is used exactly as it stands.
    if (!alert.messageArguments.empty())
        message = Localization::format(message, alert.messageArguments);
    const std::string informative =
        Localization::string(alert.informativeKey, alert.informativeDefault);
    // With three buttons this is kFirstButtonReturn + 2. With none it is kFirstButtonReturn - 1, a
    // value that stands for no button.
    const int lastResponse =
        Utility::kFirstButtonReturn + static_cast<int>(alert.buttons.size()) - 1;
    if (options_.alertsToStandardError) {
        // Nobody can answer: the last button, the one that leaves things as
        // they are, answers for them, on a later turn as a click would.
        std::string answer =
            alert.buttons.empty()
                ? std::string()
                : Localization::string(alert.buttons.back().first, alert.buttons.back().second);
        std::fprintf(stderr, "MirlPlay: %s %s Without a screen to ask on: %s.\n", message.c_str(),
                     informative.c_str(), answer.c_str());
        // No list was shown, so the item index is empty even when the alert has items to choose
        // from.
        platform::dispatch::MainQueue::post([completion = std::move(completion), lastResponse] {
            completion(lastResponse, std::nullopt);
        });
        return;
    }
    MainWindowController* window = activeWindow();
    // A hidden player window is no use as a parent: the box then stands alone and, further down,
    // blocks the whole application instead of one window.
    QWidget* sheet = window && window->isVisible() ? window->widget() : nullptr;
    auto* box = new QMessageBox(sheet);
    box->setIcon(QMessageBox::Information);
    box->setText(QString::fromStdString(message));
    box->setWindowTitle(box->text());
    box->setInformativeText(QString::fromStdString(informative));
    std::vector<QAbstractButton*> buttons;
    // The vector keeps the order of alert.buttons, which the response is computed from. The order
    // on screen may differ, since QMessageBox arranges buttons by role and platform style.
    for (const auto& [key, text] : alert.buttons) {
        buttons.push_back(
            box->addButton(QString::fromStdString(Localization::string(key, text)),
                           buttons.empty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    }
    QComboBox* items = nullptr;
    if (!alert.itemTitles.empty()) {
        items = new QComboBox(box);
        for (const std::string& title : alert.itemTitles)
            items->addItem(QString::fromStdString(title));
        // Under the texts, above the buttons.
        auto* layout = qobject_cast<QGridLayout*>(box->layout());
        auto* buttonRow = box->findChild<QDialogButtonBox*>();
        // The list takes the cell of the button row, which moves down by one: buttons found in row
        // 3 go to row 4 and the list to row 3, across the same columns. If the button row is not
        // found in the grid, the list goes below everything else.
        if (layout && buttonRow && layout->indexOf(buttonRow) >= 0) {
            int row = 0, column = 0, rows = 0, columns = 0;
            layout->getItemPosition(layout->indexOf(buttonRow), &row, &column, &rows, &columns);
            layout->removeWidget(buttonRow);
            layout->addWidget(items, row, column, 1, columns);
            layout->addWidget(buttonRow, row + 1, column, rows, columns);
        } else if (layout) {
            layout->addWidget(items, layout->rowCount(), 0, 1, layout->columnCount());
        }
    }
    // front() and back() need at least one button. Escape is tied to the last one, so dismissing
    // the box gives the same response as clicking it; with a single button Enter and Escape agree.
    if (!buttons.empty()) {
        box->setDefaultButton(qobject_cast<QPushButton*>(buttons.front()));
        box->setEscapeButton(buttons.back());
    }
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Never a nested event loop: what is on its way (a quit, the players'
    // reports) goes on while the question is up.
    box->setWindowModality(sheet ? Qt::WindowModal : Qt::ApplicationModal);
    // Captures the pointers and the completion by value, since this method has returned long
    // before the box is finished.
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, buttons, items, lastResponse, completion = std::move(completion)](int) {
                         // Clicking the second of three buttons gives kFirstButtonReturn + 1. A
                         // box closed without one of these buttons counts as the last.
                         const auto clicked =
                             std::find(buttons.begin(), buttons.end(), box->clickedButton());
                         const int response = clicked == buttons.end()
                                                  ? lastResponse
                                                  : Utility::kFirstButtonReturn +
                                                        static_cast<int>(clicked - buttons.begin());
                         std::optional<std::int64_t> index;
                         // A list nobody touched reports 0, its first item. The index is passed
                         // along whichever button was clicked, so the completion has to look at
                         // the response first.
                         if (items && items->currentIndex() >= 0) index = items->currentIndex();
                         completion(response, index);
                     });
    box->show();
}

void AppPlayerShell::replacePlaybackHistory(const MediaURL& oldURL, const MediaURL& newURL,
                                            double duration) {
    // Set by replacing as well as by adding, and not reset in this class: it tells whether the
    // history store was ever handed anything.
    usedHistory_ = true;
    HistoryController::shared().replace(oldURL.absoluteString(), newURL.absoluteString(), duration);
}

void AppPlayerShell::updateKeyEquivalentsFrom(const std::vector<KeyMapping>& bindings) {
    Logger::log("Key bindings installed: " + std::to_string(bindings.size()),
                Logger::Level::verbose);
    if (onKeyBindings) onKeyBindings(bindings);
}

void AppPlayerShell::noteNewRecentDocumentURL(const MediaURL& url) {
    if (onRecentDocument) onRecentDocument(url);
}

// Also reached from a window's onQuit. Once the session is destroyed it has cleared onTerminate,
// and a request from a remaining player then does nothing.
void AppPlayerShell::terminateApplication() {
    if (onTerminate) onTerminate();
}

std::vector<MediaURL> AppPlayerShell::getPlayableFiles(const std::vector<MediaURL>& urls) {
    return PlayableFileListing::getPlayableFiles(urls);
}

bool AppPlayerShell::isBDFolder(const MediaURL& url) {
    return PlayableFileListing::isBDFolder(url);
}

}  // namespace mirl
