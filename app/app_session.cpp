#include "app/app_session.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "app/open_url_window.h"
#include "app/open_url_window_controller.h"
#include "app/url_scheme_request.h"
#include "foundation/application_commands.h"
#include "foundation/info_dictionary.h"
#include "foundation/logger.h"
#include "foundation/media_url.h"
#include "foundation/memory_usage.h"
#include "foundation/notification_center.h"
#include "foundation/notification_names.h"
#include "foundation/sleep_preventer.h"
#include "foundation/url.h"
#include "key-bindings/input_config_registry.h"
#include "platform/dispatch/main_queue.h"
#include "platform/media/decoder_disposal.h"
#include "platform/system/sleep_watcher.h"
#include "player/controller_playback.h"
#include "player/player_core.h"
#include "preferences/first_run_manager.h"
#include "preferences/preference.h"
#include "welcome-privacy-history/history_controller.h"
#include "window/main_window_controller.h"

namespace mirl {

namespace {

using platform::dispatch::MainQueue;
using Level = Logger::Level;
using namespace std::chrono_literals;

// The longest the first window waits for another launch's hand-over to be
// read; with none arriving it is decided at once.
constexpr std::chrono::milliseconds welcomeDecisionDelay = 100ms;
constexpr std::chrono::milliseconds handOverRecheckInterval = 5ms;
constexpr std::chrono::milliseconds openFileBatchDelay = 200ms;
constexpr std::chrono::milliseconds settingsWindowDelay = 1500ms;

int signalPipe[2] = {-1, -1};

// The quit waits at most 10 s for players and history, and main as long
// again for background work; past this, the main thread is stuck (a library
// waiting for a thread it could not start) and nothing else would end it.
constexpr unsigned quitDeadlineSeconds = 30;

void forwardSignal(int) {
    static volatile std::sig_atomic_t deadlineSet = 0;
    if (!deadlineSet) {
        deadlineSet = 1;
        // SIGALRM's default action ends the process.
        ::alarm(quitDeadlineSeconds);
    }
    const char byte = 1;
    // Nothing else is safe in a signal handler; the main loop does the rest.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// Text that starts like "scheme:" (no ":", "/", "?" or "#" before the colon).
bool looksLikeURL(const std::string& text) {
    const auto end = text.find_first_of(":/?#");
    return end != std::string::npos && end > 0 && text[end] == ':';
}

std::string schemeOf(const std::string& text) {
    std::string scheme = text.substr(0, text.find(':'));
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

// The paths of the URLs, one a line, as an alert names what it is about.
std::string pathsOf(const std::vector<MediaURL>& urls) {
    std::string paths;
    for (const MediaURL& url : urls) {
        paths += (paths.empty() ? "" : "\n") + url.path();
    }
    return paths;
}

// The players in the order the sleep decision visits them.
std::vector<SleepPreventer::PlayerState> sleepDecidingPlayers() {
    std::vector<SleepPreventer::PlayerState> states;
    for (const PlayerCore* player : PlayerCore::nonIdle()) {
        states.push_back({player->info().state() == PlayerState::playing,
                          player->info().isAudio() == PlaybackInfo::MediaIsAudioStatus::isAudio});
    }
    return states;
}

// A quitting player may still read as playing; nothing it plays now keeps
// the screen on.
void releaseSleepPrevention() {
    SleepPreventer::setPlayersProvider(nullptr);
    SleepPreventer::updateSleepPrevention();
}

}  // namespace

AppSession::AppSession(Options options)
    : options_(options),
      // The onboarding is recorded as seen by the welcome window that shows
      // it; without one, held opens are let through unrecorded.
      gate_({[] { return FirstRunManager::hasCompleted(FirstRunManager::Key::privacyOnboarding); },
             [this] {
                 if (!releasePosted_)
                     FirstRunManager::markCompleted(FirstRunManager::Key::privacyOnboarding);
             }}),
      shell_(std::make_shared<AppPlayerShell>(
          AppPlayerShell::Options{options.alertsToStandardError, &gate_})),
      recents_(options.recentFiles.value_or(RecentDocuments::defaultBookmarkFile())),
      termination_(*this) {
    termination_.onReply = [this] { finishQuit(); };
}

AppSession::~AppSession() {
    ApplicationCommands::uninstall();
    releaseSleepPrevention();
    // The players keep the shell; it must not call back into a session
    // that is gone.
    shell_->onPresentWelcome = nullptr;
    shell_->onTerminate = nullptr;
    shell_->onWindowClosedByUser = nullptr;
    shell_->onRecentDocument = nullptr;
    shell_->setPrivacyGate(nullptr);
    if (signalNotifier_) {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        if (std::signal(SIGHUP, SIG_DFL) == SIG_IGN) std::signal(SIGHUP, SIG_IGN);
        delete signalNotifier_;
    }
}

void AppSession::later(std::chrono::milliseconds delay, std::function<void(AppSession&)> block) {
    MainQueue::postAfter(delay,
                         [weak = std::weak_ptr<AppSession*>(self_), block = std::move(block)] {
                             if (const auto self = weak.lock()) block(**self);
                         });
}

void AppSession::start() {
    shell_->onPresentWelcome = [this] {
        if (gate_.shouldDeferMediaOpen()) showWelcomeWindow(false);
    };
    shell_->onTerminate = [this] { quit(0); };
    shell_->onWindowClosedByUser = [this](MainWindowController& window) {
        windowClosedByUser(window);
    };
    shell_->onRecentDocument = [this](const MediaURL& url) {
        recents_.noteNewRecentDocumentURL(url.absoluteString());
    };
    PlayerCore::setShell(shell_);
    SleepPreventer::setPlayersProvider(sleepDecidingPlayers);
    fileLoadedObserver_ = NotificationObserverToken::observe(
        NotificationCenter::defaultCenter(), notification_names::mirlFileLoaded(),
        [this](const Notification&) { ++filesLoaded_; });
    installApplicationCommands();
    installSignalHandlers();
    sleepWatcher_ = std::make_unique<platform::system::SleepWatcher>(
        [weak = std::weak_ptr<AppSession*>(self_)] {
            MainQueue::post([weak] {
                if (const auto self = weak.lock()) (*self)->systemWillSleep();
            });
        });
    if (!sleepWatcher_->isWatching()) {
        Logger::log("Not watching for the system going to sleep: " + sleepWatcher_->failure(),
                    Logger::Level::debug);
    }
}

void AppSession::systemWillSleep() {
    if (!Preference::boolValue(Preference::Key::pauseWhenGoesToSleep)) return;
    for (PlayerCore* player : PlayerCore::playerCores()) {
        if (player->info().state() != PlayerState::playing) continue;
        Logger::log("Pausing player " + player->label().value_or("unlabeled") +
                        ": the system is going to sleep",
                    Logger::Level::debug);
        player->pause();
    }
}

void AppSession::installApplicationCommands() {
    ApplicationCommands::install({
        .setPrivacyMode = [this](bool enabled) { setPrivacyMode(enabled); },
        .clearPlaybackIdentityMetadata = [this] { clearPlaybackIdentityMetadata(); },
        .clearRecentDocuments = [this] { recents_.clearRecentDocuments(); },
        .showPreferences = [this] { showPreferences(); },
        .showPrivacyCenter = [this] { showPrivacyCenter(); },
        .showHistoryWindow = [this] { showHistoryWindow(); },
        .showWelcomeWindow = [this] { showWelcomeWindow(true); },
        .openFile =
            [this] {
                if (onOpenFilePanel) onOpenFilePanel();
            },
        .openURL = [](bool alternative) { OpenURLWindow::shared().showForMenu(alternative); },
        .terminate = [this] { quit(0); },
    });
}

// MARK: - Launch

void AppSession::willFinishLaunching(const std::vector<std::string>& arguments) {
    Logger::log("App will launch", Level::debug);
    recents_.restoreRecentDocuments();
    if (arguments.empty()) return;
    Logger::log("Command-line input arguments=" + std::to_string(arguments.size()), Level::debug);
    auto sorted = CommandLineStatus::classify(arguments);
    for (const auto& option : sorted.unknownOptions) {
        std::fprintf(stderr, "MirlPlay: Unknown option %s\n", option.c_str());
    }
    // The desktop hands mirl:// URLs over as arguments: they are URL
    // events, not media.
    std::erase_if(sorted.mediaInputs, [this](const std::string& input) {
        if (!input.starts_with("mirl:")) return false;
        handleURLEvent(input);
        return true;
    });
    commandLineStatus_.isStdin = sorted.isStdin;
    commandLineStatus_.parseArguments(sorted.optionArguments);
    Logger::log("Command-line media inputs=" + std::to_string(sorted.mediaInputs.size()),
                Level::debug);
    Logger::log("Derived playback properties from args count=" +
                    std::to_string(commandLineStatus_.playbackArguments.size()),
                Level::debug);
    const auto [version, build] = InfoDictionary::shared().version();
    std::printf("Mirl %s Build %s\n", version.c_str(), build.c_str());
    if (sorted.mediaInputs.empty() && !commandLineStatus_.isStdin) {
        if (!pendingURL_) {
            std::printf(
                "This binary is not intended for being used as a command line tool. "
                "Please use the bundled mirl-cli.\n"
                "Please ignore this message if you are running in a debug environment.\n");
        }
        std::fflush(stdout);
        return;
    }
    std::fflush(stdout);
    commandLineStatus_.isCommandLine = true;
    commandLineStatus_.filenames = std::move(sorted.mediaInputs);
}

void AppSession::didFinishLaunching() {
    Logger::log("App launched", Level::debug);
    if (!isReady_) getReady();
    if (pendingURL_) parsePendingURL(*pendingURL_);
    // The first look for the end of the run comes from the event loop: the
    // opens below may still be on their way. Without a command line nothing
    // is on screen before the welcome decision, which takes the first look.
    const bool firstLook = !watching_;
    watching_ = true;
    if (commandLineStatus_.isCommandLine) {
        openCommandLine();
        if (firstLook) later(0ms, [](AppSession& self) { self.watchPlayback(); });
    } else {
        // From the event loop too: a hand-over that connected while this
        // launch started is seen there.
        const auto deadline = MainQueue::now() + welcomeDecisionDelay;
        later(0ms, [deadline, firstLook](AppSession& self) {
            self.decideInitialWindow(deadline, firstLook);
        });
    }
    later(settingsWindowDelay, [](AppSession& self) {
        // Built ahead, so the first showing is quick; not during a quit.
        if (!self.isQuitting() && self.windows.settings && !self.settingsWindow_)
            self.settingsWindow_ = self.windows.settings();
    });
    MemoryUsage::shared().logUsage("after launching finished", false);
}

void AppSession::openArguments(const std::vector<std::string>& arguments) {
    willFinishLaunching(arguments);
    didFinishLaunching();
}

void AppSession::getReady() {
    PlayerCore::loadKeyBindings(InputConfigRegistry::standard());
    gate_.setOnFlush([weak = std::weak_ptr<AppSession*>(self_)](auto opens) {
        if (const auto self = weak.lock()) (*self)->flushDeferredMediaOpens(std::move(opens));
    });
    isReady_ = true;
}

void AppSession::openCommandLine() {
    const CommandLineStatus& status = commandLineStatus_;
    if (status.isStdin) {
        PlayerCore& player = PlayerCore::newPlayerCore();
        status.applyPlaybackArguments(player);
        player.openURLString("-");
        return;
    }
    std::vector<std::string> missing;
    const auto opens = status.opens([&missing](const std::string& input) {
        Logger::log("Command-line input not found: " + Logger::privacySafeURL(input),
                    Level::warning);
        missing.push_back(input);
    });
    // Said where the command was typed and, on a screen, in a window: a
    // run that ends without one would leave the user guessing.
    for (const std::string& input : missing) {
        shell_->showAlertAlsoOnStandardError("no_such_file", input);
    }
    for (const MediaURL& page : opens.webPages) {
        PlayerCore& player = PlayerCore::newPlayerCore();
        status.applyPlaybackArguments(player);
        player.openURL(page, true);
    }
    if (opens.media.empty()) return;
    const auto openIn = [weak = std::weak_ptr<AppSession*>(self_)](
                            PlayerCore& player,
                            const std::vector<MediaURL>& urls) -> std::optional<int> {
        const auto self = weak.lock();
        if (!self) return std::nullopt;
        (*self)->commandLineStatus_.applyPlaybackArguments(player);
        const auto count = player.openURLs(urls, true);
        if (count == 0) {
            (*self)->shell_->showAlertAlsoOnStandardError("nothing_to_open", pathsOf(urls));
        }
        return count;
    };
    if (!status.openSeparateWindows) {
        openIn(PlayerCore::newPlayerCore(), opens.media);
        return;
    }
    PlayerCore::openInSeparatePlayers(opens.media, [openIn](std::size_t, const MediaURL& url) {
        return openIn(PlayerCore::newPlayerCore(), {url});
    });
}

void AppSession::decideInitialWindow(MainQueue::TimePoint deadline, bool thenWatch) {
    if (handOverArriving && handOverArriving() && MainQueue::now() < deadline) {
        later(handOverRecheckInterval, [deadline, thenWatch](AppSession& self) {
            self.decideInitialWindow(deadline, thenWatch);
        });
        return;
    }
    checkForShowingInitialWindow();
    if (thenWatch) watchPlayback();
}

void AppSession::checkForShowingInitialWindow() {
    if (openFileCalled_ && !gate_.shouldDeferMediaOpen()) return;
    showWelcomeWindow(false);
}

void AppSession::showWelcomeWindow(bool checkingForUpdatedData) {
    const auto welcome = [this]() -> AppWelcomeWindow* {
        if (!windows.welcome) return nullptr;
        PlayerCore& first = PlayerCore::firstPlayer();
        auto& window = welcomeWindows_[&first];
        if (!window) window = windows.welcome(first);
        return window.get();
    };
    if (gate_.shouldDeferMediaOpen()) {
        if (AppWelcomeWindow* window = welcome()) {
            window->showWindow();
        } else {
            releaseHeldOpens();
        }
        return;
    }
    const auto action = Preference::integer(Preference::Key::actionAfterLaunch);
    if (action == 1) {
        if (onOpenFilePanel) onOpenFilePanel();
        return;
    }
    if (action == 2) return;
    AppWelcomeWindow* window = welcome();
    if (!window) {
        Logger::log("No welcome window to show", Level::debug);
        return;
    }
    window->showWindow();
    if (checkingForUpdatedData) {
        window->loadLastPlaybackInfo();
        window->reloadData();
    }
}

void AppSession::showWindow(std::unique_ptr<AppWindow>& window,
                            const std::function<std::unique_ptr<AppWindow>()>& make,
                            const char* name) {
    if (!window && make) window = make();
    if (!window) {
        Logger::log(std::string("The ") + name + " window is not available", Level::warning);
        return;
    }
    window->showWindow();
}

// The onboarding has no window to be shown in yet. Rather than hold every
// open back for good, the opens it queued are let through on the next turn,
// with privacy mode as the settings have it, and the onboarding stays
// outstanding.
void AppSession::releaseHeldOpens() {
    if (releasePosted_ || !gate_.shouldDeferMediaOpen()) return;
    releasePosted_ = true;
    Logger::log(std::string("Privacy onboarding has no window yet; opening held media with "
                            "Privacy Mode ") +
                    (Preference::boolValue(Preference::Key::incognitoMode) ? "on" : "off"),
                Level::warning);
    later(0ms, [](AppSession& self) { self.gate_.finishOnboarding(); });
}

void AppSession::flushDeferredMediaOpens(
    std::vector<PrivacyLaunchCoordinator::DeferredMediaOpen> opens) {
    for (const auto& open : opens) {
        if (const auto* files = open.filesValue()) {
            // Standard input comes back as its URL; it opens as text "-" does,
            // not as a network stream.
            if (*files == std::vector<std::string>{"stdin:-"}) {
                PlayerCore::activeOrNew().openURLString("-");
                continue;
            }
            std::vector<MediaURL> urls;
            for (const auto& text : *files) urls.push_back(MediaURL{text});
            if (PlayerCore::openURLs(urls) == 0) {
                shell_->showAlert("nothing_to_open", pathsOf(urls));
            }
        } else if (const auto* handoff = open.handoffValue()) {
            PlayerCore::activeOrNew().openNetworkMedia(MediaURL{handoff->video}, handoff->audioURL,
                                                       handoff->referer, handoff->userAgent,
                                                       handoff->subtitlePath, handoff->title);
        }
    }
}

// MARK: - Opens handed in from outside

void AppSession::handleForwardedArguments(const std::vector<std::string>& arguments,
                                          const std::string& currentFolder) {
    Logger::log("Another launch handed over arguments=" + std::to_string(arguments.size()),
                Level::debug);
    const auto sorted = CommandLineStatus::classify(arguments);
    if (!sorted.optionArguments.empty() || !sorted.unknownOptions.empty()) {
        Logger::log("Options of another launch are not applied to this one", Level::warning);
    }
    if (sorted.mediaInputs.empty()) {
        handleReopen();
        return;
    }
    for (const std::string& input : sorted.mediaInputs) {
        if (input.empty()) continue;
        if (!looksLikeURL(input)) {
            std::error_code error;
            const auto path = std::filesystem::path(input).is_absolute()
                                  ? std::filesystem::path(input)
                                  : std::filesystem::path(currentFolder) / input;
            openFileRequest(path.lexically_normal().string());
            continue;
        }
        const std::string scheme = schemeOf(input);
        if (scheme == "file") {
            if (const auto url = URL::parse(input)) openFileRequest(url->path());
        } else if (scheme == "http" || scheme == "https") {
            openFileRequest(input);
        } else {
            handleURLEvent(input);
        }
    }
}

void AppSession::openFileRequest(const std::string& name) {
    openFileCalled_ = true;
    pendingFilesForOpenFile_.push_back(name);
    openFileTimer_ = platform::dispatch::Timer::oneShot(openFileBatchDelay,
                                                        [weak = std::weak_ptr<AppSession*>(self_)] {
                                                            if (const auto self = weak.lock())
                                                                (*self)->handleOpenFile();
                                                        });
}

void AppSession::handleOpenFile() {
    if (!isReady_) getReady();
    std::vector<MediaURL> webPages;
    std::vector<MediaURL> media;
    for (const std::string& name : pendingFilesForOpenFile_) {
        if (name.starts_with("http://") || name.starts_with("https://")) {
            if (const auto url = URL::parse(name)) {
                auto& list = OpenURLWindowController::isLikelyDirectMedia(*url) ? media : webPages;
                list.push_back(MediaURL{url->absoluteString()});
                continue;
            }
        }
        media.push_back(MediaURL{media_url::fileURL(name)});
    }
    pendingFilesForOpenFile_.clear();
    for (const MediaURL& page : webPages) PlayerCore::activeOrNew().openURL(page, true);
    if (media.empty()) return;
    if (gate_.shouldDeferMediaOpen()) {
        std::vector<std::string> texts;
        for (const auto& url : media) texts.push_back(url.absoluteString());
        gate_.enqueue(texts);
        showWelcomeWindow(false);
        return;
    }
    if (PlayerCore::openURLs(media) == 0) shell_->showAlert("nothing_to_open");
}

void AppSession::handleURLEvent(const std::string& text) {
    openFileCalled_ = true;
    Logger::log("URL event: " + Logger::privacySafeURL(text), Level::debug);
    if (isReady_) {
        parsePendingURL(text);
    } else {
        pendingURL_ = text;
    }
}

void AppSession::parsePendingURL(const std::string& text) {
    const URLSchemeRequest request = URLSchemeRequest::parse(text);
    if (request.kind == URLSchemeRequest::Kind::none) return;
    if (request.kind == URLSchemeRequest::Kind::typedText) {
        PlayerCore::activeOrNewForMenuAction(false).openURLString(text);
        return;
    }
    PlayerCore& player = request.newWindow ? PlayerCore::newPlayerCore()
                                           : PlayerCore::activeOrNewForMenuAction(false);
    player.openURLString(request.url);
    if (request.fullScreen) player.playback().setFlag("fullscreen", true, Level::debug);
    for (const auto& [name, value] : request.playbackProperties) {
        Logger::log("Setting playback option " + name, Level::debug);
        player.playback().setString(name, value, Level::debug);
    }
    Logger::log("Finished URL scheme handling", Level::debug);
}

void AppSession::handleReopen() {
    if (isQuitting()) return;
    for (MainWindowController* window : shell_->windows()) {
        if (window->isVisible()) {
            window->makeKeyAndOrderFront();
            return;
        }
    }
    Logger::log("Handle reopen", Level::debug);
    showWelcomeWindow(true);
}

// MARK: - Privacy mode

std::optional<CleanupTask> AppSession::setPrivacyMode(bool enabled) {
    Preference::set(platform::defaults::Value(enabled), Preference::Key::incognitoMode);
    for (PlayerCore* player : PlayerCore::playerCores()) {
        if (auto* playback = dynamic_cast<ControllerPlayback*>(&player->playback()))
            playback->controller().setPrivacyModeEnabled(enabled);
    }
    Logger::log(std::string("Privacy mode ") + (enabled ? "ON" : "OFF"), Level::verbose);
    if (!enabled) return std::nullopt;
    clearPlaybackIdentityMetadata();
    CleanupTask task =
        PrivacyDataCleaner::shared().scheduleClear({PrivacyDataCleaner::Categories::all});
    task.onFinished([] {
        MainQueue::post([] {
            Logger::log("Privacy enable: scrubbed residual recent/history/thumbnails/watch_later",
                        Level::verbose);
        });
    });
    return task;
}

void AppSession::clearPlaybackIdentityMetadata() {
    Preference::set(std::nullopt, Preference::Key::mirlLastPlayedFilePath);
    Preference::set(std::nullopt, Preference::Key::mirlLastPlayedFilePosition);
    recents_.clearRecentDocuments();
}

// MARK: - Quit

bool AppSession::playbackHasEnded() const {
    if (gate_.shouldDeferMediaOpen() && !gate_.pendingOpens().empty()) return false;
    if (!pendingFilesForOpenFile_.empty()) return false;
    // A prompt or alert is up (a password, a failure being read), or a
    // password is being tried: its answer may open something yet.
    if (QApplication::activeModalWidget() || shell_->isUnlockingEncryptedMedia()) return false;
    for (PlayerCore* player : PlayerCore::playerCores()) {
        if (player->pendingUrl) return false;
        const PlayerState state = player->info().state();
        if (!isActive(state) && state != PlayerState::stopping) continue;
        // Only without a screen does the end of a file end the run; on one,
        // its window stays on the last picture for the user to close.
        if (options_.quitWhenPlaybackEnds && isLoaded(state) &&
            player->playback().getFlag("eof-reached")) {
            continue;
        }
        return false;
    }
    if (options_.quitWhenPlaybackEnds) return true;
    // With nothing playing and no window left (every open failed, nothing
    // was asked for) nothing could bring the application back to the user.
    for (MainWindowController* window : shell_->windows()) {
        if (window->isVisible() || window->pendingShow()) return false;
    }
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->isWindow()) return false;
    }
    return true;
}

void AppSession::watchPlayback() {
    if (isQuitting()) return;
    // Twice in a row: work an open has queued for its next turns (an
    // unlock, a failure report) runs in between.
    settledChecks_ = playbackHasEnded() ? settledChecks_ + 1 : 0;
    if (settledChecks_ >= 2) {
        // Failed: something was asked for and nothing of it played.
        const auto& alerts = shell_->alertsShown();
        const bool askedFor = commandLineStatus_.isCommandLine || openFileCalled_ ||
                              !commandLineStatus_.filenames.empty();
        const bool failed =
            (askedFor && filesLoaded_ == 0) ||
            std::find(alerts.begin(), alerts.end(), "error_open") != alerts.end() ||
            std::find(alerts.begin(), alerts.end(), "nothing_to_open") != alerts.end();
        quit(failed ? 1 : 0);
        return;
    }
    // Once it looks ended, the second look comes a few turns later rather
    // than a whole interval. A run that ends with its file (no screen) looks
    // every few turns: its end is the end of the run, which nobody should
    // wait for (a short clip plays in a fraction of a second).
    const auto interval = options_.quitWhenPlaybackEnds ? 5ms : settledChecks_ > 0 ? 10ms : 100ms;
    later(interval, [](AppSession& self) { self.watchPlayback(); });
}

void AppSession::windowClosedByUser(MainWindowController& window) {
    for (MainWindowController* other : shell_->windows()) {
        if (other != &window && other->isVisible()) {
            window.player().stop();
            return;
        }
    }
    quit(0);
}

void AppSession::quit(int status) {
    if (isQuitting()) return;
    status_ = status;
    // A question about many files still up, or files still opening a few
    // at a time, make no more players.
    PlayerCore::cancelPendingOpens();
    // Stopping the players below no longer waits for their decoders.
    platform::media::DecoderDisposal::processIsEnding();
    if (termination_.applicationShouldTerminate() == TerminationCoordinator::Reply::terminateNow) {
        finishQuit();
    }
}

void AppSession::saveBeforeAnAbruptEnd() {
    if (isQuitting()) return;
    Logger::log("MirlPlay ends without a quit; saving the playback positions", Level::warning);
    for (PlayerCore* player : PlayerCore::playerCores()) player->savePlaybackPosition();
    Preference::store().flush();
}

std::size_t AppSession::playerCount() const { return PlayerCore::playerCores().size(); }

PlayerState AppSession::playerState(std::size_t index) const {
    return PlayerCore::playerCores().at(index)->info().state();
}

std::string AppSession::playerLabel(std::size_t index) const {
    return PlayerCore::playerCores().at(index)->label().value_or("unlabeled");
}

void AppSession::shutDownPlayer(std::size_t index) {
    PlayerCore::playerCores().at(index)->shutdown();
}

int AppSession::historyTasksOutstanding() const {
    return HistoryController::shared().tasksOutstanding();
}

int AppSession::privacyTasksOutstanding() const {
    return PrivacyDataCleaner::shared().tasksOutstanding();
}

void AppSession::disableMenus() {
    if (onDisableMenus) onDisableMenus();
}

void AppSession::disableRemoteCommands() {
    if (onDisableRemoteCommands) onDisableRemoteCommands();
}

void AppSession::closeAllWindows() {
    // Background thumbnail work ends now, not after the players have
    // stopped: it is what would keep the process alive unseen.
    for (PlayerCore* player : PlayerCore::playerCores()) player->cancelThumbnailGeneration();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) widget->close();
    }
    // A player whose window never showed (no screen, or still loading)
    // stops here; stopping saves its position while the file is open.
    for (PlayerCore* player : PlayerCore::playerCores()) {
        if (isActive(player->info().state())) player->stop();
    }
}

void AppSession::finishQuit() {
    if (finished_) return;
    finished_ = true;
    for (MainWindowController* window : shell_->windows()) window->releaseWidgets();
    releaseSleepPrevention();
    Logger::log("App will terminate", Level::debug);
    if (onQuit) onQuit(status_);
}

void AppSession::installSignalHandlers() {
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    signalNotifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(signalNotifier_, &QSocketNotifier::activated, [this] {
        char buffer[16];
        while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        // A second request does not wait for the players any longer.
        if (isQuitting()) {
            Logger::log("Quit requested again; not waiting any longer", Level::warning);
            finishQuit();
        } else {
            quit(0);
        }
    });
    std::signal(SIGINT, forwardSignal);
    std::signal(SIGTERM, forwardSignal);
    // The terminal it was started from closing ends it as a quit does, with
    // the position saved; started under nohup, it keeps ignoring that.
    if (std::signal(SIGHUP, forwardSignal) == SIG_IGN) std::signal(SIGHUP, SIG_IGN);
}

}  // namespace mirl
