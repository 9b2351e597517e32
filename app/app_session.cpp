#include "app/app_session.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "foundation/logger.h"
#include "foundation/memory_usage.h"
#include "foundation/notification_center.h"
#include "foundation/notification_names.h"
#include "key-bindings/input_config_registry.h"
#include "platform/dispatch/main_queue.h"
#include "player/player_core.h"
#include "preferences/first_run_manager.h"
#include "preferences/preference.h"
#include "welcome-privacy-history/history_controller.h"
#include "welcome-privacy-history/media_url.h"
#include "window/main_window_controller.h"

namespace mirl {

namespace {

using platform::dispatch::MainQueue;
using namespace std::chrono_literals;

// How long the quit sequence waits for players and the history store.
constexpr std::chrono::milliseconds quitTimeLimit = 10s;

int signalPipe[2] = {-1, -1};

void forwardSignal(int) {
    const char byte = 1;
    // Nothing else is safe in a signal handler; the main loop does the rest.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// Text that starts like "scheme:" (no ":", "/", "?" or "#" before the colon).
bool looksLikeURL(const std::string& text) {
    const auto end = text.find_first_of(":/?#");
    return end != std::string::npos && end > 0 && text[end] == ':';
}

}  // namespace

AppSession::AppSession(Options options)
    : options_(options),
      // No welcome window exists yet to show the onboarding in, so this gate
      // never records the onboarding as seen: the real one shows it later.
      gate_({[] { return FirstRunManager::hasCompleted(FirstRunManager::Key::privacyOnboarding); },
             {}}),
      shell_(std::make_shared<AppPlayerShell>(
          AppPlayerShell::Options{options.alertsToStandardError, &gate_})) {}

AppSession::~AppSession() {
    // The players keep the shell; it must not call back into a session
    // that is gone.
    shell_->onPresentWelcome = nullptr;
    shell_->onTerminate = nullptr;
    shell_->onWindowClosedByUser = nullptr;
    shell_->setPrivacyGate(nullptr);
    if (signalNotifier_) {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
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
    shell_->onPresentWelcome = [this] { releaseHeldOpens(); };
    shell_->onTerminate = [this] { quit(0); };
    shell_->onWindowClosedByUser = [this](MainWindowController& window) {
        windowClosedByUser(window);
    };
    gate_.setOnFlush([this](auto opens) { flushDeferredMediaOpens(std::move(opens)); });
    PlayerCore::setShell(shell_);
    PlayerCore::loadKeyBindings(InputConfigRegistry::standard());
    fileLoadedObserver_ = NotificationObserverToken::observe(
        NotificationCenter::defaultCenter(), notification_names::mirlFileLoaded(),
        [this](const Notification&) { ++filesLoaded_; });
    installSignalHandlers();
}

// The onboarding has no window to be shown in yet. Rather than hold every
// open back for good, the opens it queued are let through on the next turn,
// with privacy mode as the settings have it.
void AppSession::releaseHeldOpens() {
    if (releasePosted_ || !gate_.shouldDeferMediaOpen()) return;
    releasePosted_ = true;
    Logger::log(std::string("Privacy onboarding has no window yet; opening held media with "
                            "Privacy Mode ") +
                    (Preference::boolValue(Preference::Key::incognitoMode) ? "on" : "off"),
                Logger::Level::warning);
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
            if (PlayerCore::openURLs(urls) == 0) shell_->showAlert("nothing_to_open");
        } else if (const auto* handoff = open.handoffValue()) {
            PlayerCore::activeOrNew().openNetworkMedia(MediaURL{handoff->video}, handoff->audioURL,
                                                       handoff->referer, handoff->userAgent,
                                                       handoff->subtitlePath, handoff->title);
        }
    }
}

void AppSession::openArguments(const std::vector<std::string>& arguments) {
    Logger::log("Command-line input arguments=" + std::to_string(arguments.size()),
                Logger::Level::debug);
    std::vector<std::string> inputs;
    bool isStdin = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "-") {
            isStdin = true;
        } else if (argument.starts_with("--")) {
            // Playback options from the command line are not applied yet.
            Logger::log("Command-line option ignored: " + argument.substr(0, argument.find('=')),
                        Logger::Level::warning);
        } else if (argument.starts_with("-")) {
            ++i;  // a platform option and its value
        } else {
            inputs.push_back(argument);
        }
    }
    Logger::log("Command-line media inputs=" + std::to_string(inputs.size()), Logger::Level::debug);
    if (isStdin) {
        PlayerCore::newPlayerCore().openURLString("-");
    } else {
        std::vector<MediaURL> media;
        for (const auto& input : inputs) {
            if (looksLikeURL(input)) {
                if (const auto url = PlayerCore::url(input)) media.push_back(*url);
                continue;
            }
            std::error_code error;
            if (!std::filesystem::exists(input, error)) {
                Logger::log("Command-line input not found: " + Logger::privacySafeURL(input),
                            Logger::Level::warning);
                std::fprintf(stderr, "MirlPlay: no such file: %s\n", input.c_str());
                continue;
            }
            const auto path = std::filesystem::absolute(input, error).lexically_normal();
            media.push_back(MediaURL{media_url::fileURL(path.string())});
        }
        if (!media.empty()) {
            PlayerCore::newPlayerCore().openURLs(media, true);
        }
    }
    // From the event loop: the opens above may still be on their way.
    later(0ms, [](AppSession& self) { self.watchPlayback(); });
}

bool AppSession::playbackHasEnded() const {
    if (gate_.shouldDeferMediaOpen() && !gate_.pendingOpens().empty()) return false;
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
    // With nothing playing and no window left (every open failed) nothing
    // could bring the application back to the user.
    for (MainWindowController* window : shell_->windows()) {
        if (window->isVisible() || window->pendingShow()) return false;
    }
    return true;
}

void AppSession::watchPlayback() {
    if (quitting_) return;
    // Twice in a row: work an open has queued for its next turns (an
    // unlock, a failure report) runs in between.
    settledChecks_ = playbackHasEnded() ? settledChecks_ + 1 : 0;
    if (settledChecks_ >= 2) {
        const auto& alerts = shell_->alertsShown();
        const bool failed = filesLoaded_ == 0 ||
                            std::find(alerts.begin(), alerts.end(), "error_open") != alerts.end();
        quit(failed ? 1 : 0);
        return;
    }
    // Once it looks ended, the second look comes a few turns later rather
    // than a whole interval: a run that ends with its file quits promptly.
    later(settledChecks_ > 0 ? 10ms : 100ms, [](AppSession& self) { self.watchPlayback(); });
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
    if (quitting_) return;
    quitting_ = true;
    status_ = status;
    Logger::log("App should terminate", Logger::Level::debug);
    MemoryUsage::shared().logUsage("before terminating", false);
    // Background thumbnail work ends now, not after the players have
    // stopped: it is what would keep the process alive unseen.
    for (PlayerCore* player : PlayerCore::playerCores()) player->cancelThumbnailGeneration();
    // Playing players stop first, which saves their position while the file
    // is still open; each shuts down once it reports that it stopped.
    for (PlayerCore* player : PlayerCore::playerCores()) {
        const PlayerState state = player->info().state();
        if (isActive(state)) player->stop();
    }
    stoppedObserver_ = NotificationObserverToken::observe(
        NotificationCenter::defaultCenter(), notification_names::mirlPlayerStopped(),
        [this](const Notification&) {
            later(0ms, [](AppSession& self) { self.shutDownStoppedPlayers(); });
        });
    shutdownObserver_ = NotificationObserverToken::observe(
        NotificationCenter::defaultCenter(), notification_names::mirlPlayerShutdown(),
        [this](const Notification&) {
            later(0ms, [](AppSession& self) { self.checkPlayersShutDown(); });
        });
    later(quitTimeLimit, [](AppSession& self) {
        if (self.finished_) return;
        std::string labels;
        for (PlayerCore* player : PlayerCore::playerCores()) {
            if (player->info().state() != PlayerState::shutDown) {
                labels += " " + player->label().value_or("?");
            }
        }
        Logger::log("Quit time limit reached; players not shut down:" + labels,
                    Logger::Level::warning);
        self.finishQuit();
    });
    shutDownStoppedPlayers();
    checkPlayersShutDown();
}

void AppSession::shutDownStoppedPlayers() {
    if (finished_) return;
    for (PlayerCore* player : PlayerCore::playerCores()) {
        if (player->info().state() == PlayerState::idle) player->shutdown();
    }
}

void AppSession::checkPlayersShutDown() {
    if (finished_) return;
    for (PlayerCore* player : PlayerCore::playerCores()) {
        if (player->info().state() != PlayerState::shutDown) return;
    }
    // The history store writes in the background; its last record must be
    // on disk before the process ends.
    if (shell_->usedHistory() && HistoryController::shared().tasksOutstanding() > 0) {
        later(20ms, [](AppSession& self) { self.checkPlayersShutDown(); });
        return;
    }
    finishQuit();
}

void AppSession::finishQuit() {
    if (finished_) return;
    finished_ = true;
    stoppedObserver_.reset();
    shutdownObserver_.reset();
    for (MainWindowController* window : shell_->windows()) window->releaseWidgets();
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
        if (quitting_) {
            finishQuit();
        } else {
            quit(0);
        }
    });
    std::signal(SIGINT, forwardSignal);
    std::signal(SIGTERM, forwardSignal);
}

}  // namespace mirl
