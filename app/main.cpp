// MirlPlay's entry. It brings up the foundation and the preference store,
// lets Qt's event loop drive the main queue and hands the command line to
// the players; without anything to open it leaves again once the loop has
// turned. The application shell grows here subsystem by subsystem.
#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <QApplication>
#include <QDirIterator>
#include <QIcon>
#include <QScreen>
#include <QSemaphore>
#include <QStringList>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "app/about_window_controller.h"
#include "app/app_session.h"
#include "app/app_web_browser.h"
#include "app/app_window_adapters.h"
#include "app/guarded_application.h"
#include "app/guide_window_controller.h"
#include "app/live_caption_setup.h"
#include "app/main_menu_wiring.h"
#include "app/mpris_service.h"
#include "app/mpris_session_actions.h"
#include "app/now_playing_info_manager.h"
#include "app/open_url_window.h"
#include "app/player_core_now_playing_target.h"
#include "app/remote_command_controller.h"
#include "app/session_app_delegate.h"
#include "app/settings_app_window.h"
#include "app/single_instance.h"
#include "browser/web_browser_window_controller.h"
#include "encrypted-media/encrypted_media_commit_journal.h"
#include "engine/display_controller.h"
#include "engine/thumbnail_cache.h"
#include "engine/ui/qt_display_system.h"
#include "foundation/info_dictionary.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/media_log_route.h"
#include "foundation/ui/utility_alerts.h"
#include "foundation/utility_input_configs.h"
#include "foundation/utility_resume_positions.h"
#include "key-bindings/input_config_registry.h"
#include "network-media/loopback_handoff_server.h"
#include "platform/defaults/user_defaults.h"
#include "platform/dispatch/background_tasks.h"
#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/thread_reaper.h"
#include "platform/launch/application_launcher.h"
#include "platform/media/decoder_disposal.h"
#include "platform/qt/qt_main_queue_driver.h"
#include "player/player_core.h"
#include "preferences/accessibility_preferences.h"
#include "preferences/interface_language.h"
#include "preferences/legacy_migration.h"
#include "preferences/preference.h"
#include "settings/font_picker_window_controller.h"
#include "subtitles/subtitle_support.h"
#include "welcome-privacy-history/privacy_data_cleaner.h"
#include "welcome-privacy-history/ui/history_window_controller.h"
#include "welcome-privacy-history/ui/privacy_center_window_controller.h"

namespace {

// A damaged settings file is reported at once on standard error, and in the
// log from the main queue: the store may be opened by the logger itself, so
// the logger is not called from inside that.
void reportSettingsWarnings() {
    mirl::platform::defaults::UserDefaults::setWarningHandler([](const std::string& message) {
        std::fprintf(stderr, "MirlPlay: %s\n", message.c_str());
        mirl::platform::dispatch::MainQueue::post(
            [message] { mirl::Logger::log(message, mirl::Logger::Level::warning); });
    });
}

// Before anything reads a setting: the registered defaults, then the changed
// settings and the migration of values left by earlier versions.
void bringUpPreferences() {
    mirl::Preference::registerDefaults();
    mirl::Preference::logSettings();
    mirl::LegacyMigration::shared().migrateLegacyPreferences();
}

// Each display is described in the log once: those there at launch, and any
// that comes later.
void describeDisplays(QApplication& application) {
    auto& displays = mirl::DisplayController::shared();
    displays.setDisplaySystem(std::make_unique<mirl::QtDisplaySystem>());
    displays.addNewDisplays();
    QObject::connect(&application, &QGuiApplication::screenAdded, &application,
                     [] { mirl::DisplayController::shared().addNewDisplays(); });
}

// Under an address-space limit (ulimit -v) thread stacks and malloc arenas
// ran out long before memory did, and libraries that cannot start a thread
// abort or hang. Each thread that allocates gets an arena of its own, which
// reserves 64 MiB: a few arenas serve the threads that allocate at once.
// Each thread also reserved the 8 MiB of the main stack; 1 MiB is ample for
// every thread started after this (ours, the toolkit's, the media
// libraries').
void economiseAddressSpace() {
    mallopt(M_ARENA_MAX, 2);
    pthread_attr_t attributes;
    if (pthread_getattr_default_np(&attributes) != 0) return;
    pthread_attr_setstacksize(&attributes, std::size_t{1} << 20);
    pthread_setattr_default_np(&attributes);
    pthread_attr_destroy(&attributes);
}

// Qt's raster painting splits large fills and image draws over the global
// thread pool and waits for every piece; a piece handed to a thread that
// cannot be started is never done, and the paint, and with it the
// application, hangs for good. Started now, while there is room, the pool's
// threads stay for the whole run, so no paint ever needs a new one.
void keepPaintingThreads() {
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    const int count = pool->maxThreadCount();
    // Shared with the tasks: one that starts late may outlive this function.
    struct Gate {
        QSemaphore started, released;
    };
    const auto gate = std::make_shared<Gate>();
    for (int i = 0; i < count; ++i) {
        pool->start([gate] {
            gate->started.release();
            gate->released.acquire();
        });
    }
    // A thread that could not start leaves a slot that never frees; the
    // pool makes do with those that did.
    constexpr int startLimitMs = 2000;
    int running = count;
    while (running > 0 && !gate->started.tryAcquire(running, startLimitMs)) --running;
    gate->released.release(count);
}

// Threads the libraries start on first use, started at launch while there
// is room: where one cannot be started later, GLib aborts the process and
// Qt's painting hangs.
void startLibraryThreads() {
    keepPaintingThreads();
    // The desktop's settings are watched from GLib's worker thread.
    mirl::AccessibilityPreferences::desktopOptions();
}

// Services the foundation takes from higher layers, which it may not include.
void wireFoundation() {
    mirl::routeMediaLogIntoLogger();
    mirl::Utility::installFatalAlertHandler();
    mirl::Utility::installAlertPresenter();
    mirl::Utility::setResumeStartParser(mirl::SubtitleSupport::parseResumeStartSeconds);
    mirl::Utility::setDefaultInputConfigs(mirl::InputConfigRegistry::standard().defaultConfigs());
    mirl::Localization::registerStrings(
        {{"alert.config.cannot_write_binding",
          "This key binding cannot be saved in a configuration file: %@"}});
}

// The privacy cleaner sits below the engine, so the engine's thumbnail cache
// is handed to it here.
void wirePrivacyCleaner() {
    mirl::PrivacyDataCleaner::shared().setClearThumbnails([](std::function<void()> done) {
        mirl::ThumbnailCache::clearThumbnailCache();
        done();
    });
}

// Without a screen every launch is a run of its own; a new instance is also
// asked for by name (mirl-cli open -n), for standard input (which cannot be
// handed over) and for one player per input.
bool handsOverToARunningInstance(const std::vector<std::string>& arguments) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && std::strncmp(platform, "offscreen", 9) == 0) return false;
    const char* newInstance = std::getenv(mirl::platform::launch::newInstanceVariable);
    if (newInstance && std::strcmp(newInstance, "1") == 0) return false;
    for (const std::string& argument : arguments) {
        if (argument == "-" || argument == "--stdin" || argument == "--playback--" ||
            argument == "--separate-windows")
            return false;
    }
    return true;
}

std::string currentFolder() {
    std::error_code error;
    const auto folder = std::filesystem::current_path(error);
    return error ? "/" : folder.string();
}

// Each player's welcome window (with the privacy onboarding), the privacy
// centre and the history window.
void wireWelcomeWindows(mirl::AppSession& session, mirl::SessionAppDelegate& appDelegate) {
    session.shell().setAppDelegate(&appDelegate);
    session.windows.welcome = [](mirl::PlayerCore& player) {
        return std::make_unique<mirl::PlayerWelcomeAppWindow>(player.initialWindow());
    };
    session.windows.privacyCenter = [&appDelegate] {
        return std::make_unique<mirl::OwnedAppWindow<mirl::PrivacyCenterWindowController>>(
            appDelegate);
    };
    session.windows.history = [] {
        return std::make_unique<mirl::OwnedAppWindow<mirl::HistoryWindowController>>();
    };
}

// The session whose event loop runs, and the thread that owns its players.
std::atomic<mirl::AppSession*> runningSession = nullptr;
std::thread::id mainThread;

// The toolkit calls exit() when the display goes away (a logout that ends
// the X server without asking its programs to quit), past the quit sequence
// that stores each file's position.
void saveOnAnAbruptExit(int status, void*) {
    mirl::AppSession* session = runningSession.exchange(nullptr);
    if (!session || std::this_thread::get_id() != mainThread) return;
    session->saveBeforeAnAbruptEnd();
    // The players and their threads still run: the rest of exit() would
    // tear the statics they use down under them.
    mirl::Logger::closeLogFile();
    std::fflush(nullptr);
    std::_Exit(status);
}

// Work the launch's first picture does not need, such as claiming the
// media controls' bus name (round trips to the bus). From the event loop,
// after the opens the launch has queued.
void startAfterTheFirstPicture(std::function<void()> work) {
    mirl::platform::dispatch::MainQueue::post([work = std::move(work)]() mutable {
        const std::vector<mirl::PlayerCore*> players = mirl::PlayerCore::playerCores();
        if (players.empty()) return work();
        players.front()->afterFirstPicture(std::move(work));
    });
}

// Every size drawn for the desktop, so the window manager and the task
// list pick one rather than scaling a single picture.
QIcon applicationIcon() {
    QIcon icon;
    QDirIterator sizes(":/mirlplay", {"mirlplay-*.png"});
    while (sizes.hasNext()) icon.addFile(sizes.next());
    return icon;
}

}  // namespace

int main(int argc, char* argv[]) {
    economiseAddressSpace();
    // Taken before Qt removes the options it knows.
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    const bool singleInstance = handsOverToARunningInstance(arguments);
    if (singleInstance && mirl::SingleInstance::forward({currentFolder(), arguments})) return 0;

    // A write past the user's file-size limit fails with an error the save
    // reports, instead of the signal ending the application.
    std::signal(SIGXFSZ, SIG_IGN);
    // The toolkit reads the message languages as it starts: the one chosen
    // in the settings goes in first.
    reportSettingsWarnings();
    mirl::InterfaceLanguage::applyToEnvironment();
    // No Qt::AA_ShareOpenGLContexts: Qt would make the shared GL context
    // while the application starts, loading the GL driver on every launch;
    // the web module's loader makes it when a page is first shown.
    mirl::GuardedApplication application(argc, argv, [](const std::string& failure) {
        mirl::Logger::log(failure, mirl::Logger::Level::error);
    });
    startLibraryThreads();
    QApplication::setApplicationName("MirlPlay");
    QApplication::setDesktopFileName("mirlplay");
    QApplication::setWindowIcon(applicationIcon());

    mirl::MprisService::connectInBackground();
    wireFoundation();
    bringUpPreferences();
    // Network code reads the proxy from the environment, which must not
    // change once players run their threads.
    mirl::PlayerCore::configureHTTPProxy();
    wirePrivacyCleaner();
    const auto [version, build] = mirl::InfoDictionary::shared().version();
    mirl::Logger::log("MirlPlay " + version + " (" + build + ") started on the \"" +
                      QApplication::platformName().toStdString() + "\" platform");
    describeDisplays(application);

    // The threshold follows the setting at once; the on/off switch is read
    // once per launch.
    const auto logLevelObservation =
        mirl::Preference::observe(mirl::Preference::Key::logLevel, [](const auto& key) {
            mirl::Logger::setPreferredLevel(
                mirl::Logger::clampedLevel(mirl::Preference::integer(key)));
        });

    // Media handed over from web pages is fetched through this proxy with
    // the page's headers; its threads end before main returns.
    mirl::HandoffLoopbackServer::setShared(std::make_shared<mirl::LoopbackHandoffServer>());
    mirl::installLiveCaptions();

    // A protection killed mid-commit may have left a plain copy hidden
    // beside its container: settled before any file opens.
    mirl::EncryptedMediaCommitJournal::recoverInterruptedCommits();

    mirl::platform::qt::QtMainQueueDriver mainQueue;
    // Without a screen nobody can close a window or answer an alert: what
    // the command line names plays to its end, and failures are printed.
    const bool withoutScreen = QApplication::platformName() == "offscreen";
    QApplication::setQuitOnLastWindowClosed(false);
    mirl::AppSession session(
        {.quitWhenPlaybackEnds = withoutScreen, .alertsToStandardError = withoutScreen});
    session.onQuit = [](int status) { QApplication::exit(status); };
    session.windows.about = [] { return std::make_unique<mirl::AboutWindowController>(); };
    session.windows.guide = [] {
        return std::make_unique<mirl::GuideWindowController>(
            mirl::GuideWindowController::standardOptions());
    };
    session.onDisableRemoteCommands = [] { mirl::RemoteCommandController::shared().disable(); };
    // Outlives every player, whose welcome windows call it.
    mirl::SessionAppDelegate appDelegate(session);
    if (!withoutScreen) wireWelcomeWindows(session, appDelegate);
    // Web pages that are not media open in the browser; without a screen
    // there is nobody to browse them.
    mirl::AppWebBrowser webBrowser;
    if (!withoutScreen) session.shell().setWebBrowser(&webBrowser);
    session.windows.settings = [] { return std::make_unique<mirl::SettingsAppWindow>(); };
    mirl::FontPickerWindowController::installAsApplicationFontPicker();
    session.start();
    // Bound before the key bindings are loaded, which give it its shortcuts.
    const auto mainMenu = mirl::MainMenuWiring::make(session);
    // Later launches hand their arguments over to this one.
    mirl::SingleInstance instance([&session](mirl::SingleInstance::Request request) {
        session.handleForwardedArguments(request.arguments, request.currentFolder);
    });
    if (singleInstance && !instance.listen()) {
        // Another instance started at the same moment and listens now.
        if (mirl::SingleInstance::forward({currentFolder(), arguments})) return 0;
    }
    session.handOverArriving = [&instance] { return instance.receiving(); };
    // The system's media controls reach the last active player over MPRIS.
    mirl::PlayerCoreNowPlayingTarget nowPlayingTarget;
    mirl::NowPlayingInfoManager::shared().setTargetProvider(
        [&]() -> mirl::NowPlayingTarget& { return nowPlayingTarget; });
    mirl::RemoteCommandController::shared().setTargetProvider(
        [&]() -> mirl::NowPlayingTarget& { return nowPlayingTarget; });
    mirl::MprisService mpris(mirl::mprisSessionActions(session));
    session.openArguments(arguments);
    // A quit before the first picture runs it too: no name is claimed then.
    startAfterTheFirstPicture([&mpris, &session] {
        if (!session.isQuitting()) mpris.start();
    });
    runningSession = &session;
    mainThread = std::this_thread::get_id();
    ::on_exit(saveOnAnAbruptExit, nullptr);
    const int status = QApplication::exec();
    runningSession = nullptr;
    session.handOverArriving = nullptr;
    mirl::WebBrowserWindowController::closeAll();
    mirl::OpenURLWindow::destroyShared();
    mirl::RemoteCommandController::shared().disable();
    mirl::NowPlayingInfoManager::shared().setTargetProvider(nullptr);
    mirl::RemoteCommandController::shared().setTargetProvider(nullptr);

    mirl::uninstallLiveCaptions();
    mirl::HandoffLoopbackServer::setShared(nullptr);
    mirl::Logger::log("MirlPlay quits");
    // No thread of ours outlives main: the stores they read go with the
    // statics after it.
    mirl::PlayerCore::destroyPlayers();
    constexpr std::chrono::seconds backgroundWorkLimit{10};
    const auto backgroundWorkDeadline = std::chrono::steady_clock::now() + backgroundWorkLimit;
    std::size_t abandoned =
        mirl::platform::dispatch::BackgroundTasks::shutdown(backgroundWorkLimit);
    if (abandoned > 0) {
        mirl::Logger::log(std::to_string(abandoned) + " background tasks had not ended " +
                              std::to_string(backgroundWorkLimit.count()) +
                              " s into the quit; MirlPlay quits without them",
                          mirl::Logger::Level::warning);
    }
    // Workers whose owner went on them, or that a keychain call gave up on;
    // within the same limit.
    const auto reapLimit = std::max(std::chrono::steady_clock::duration::zero(),
                                    backgroundWorkDeadline - std::chrono::steady_clock::now());
    if (const std::size_t reaped = mirl::platform::dispatch::ThreadReaper::joinAll(
            std::chrono::duration_cast<std::chrono::milliseconds>(reapLimit))) {
        mirl::Logger::log(std::to_string(reaped) +
                              " workers had not ended at the quit; MirlPlay quits without them",
                          mirl::Logger::Level::warning);
        abandoned += reaped;
    }
    // Decoders still being freed hold nothing but memory, which goes with
    // the process.
    if (const std::size_t freeing = mirl::platform::media::DecoderDisposal::unfinishedAtEnd()) {
        mirl::Logger::log(std::to_string(freeing) +
                              " decoders were still being freed; MirlPlay quits without them",
                          mirl::Logger::Level::debug);
        abandoned += freeing;
    }
    mirl::Preference::store().flush();
    mirl::Logger::closeLogFile();

    if (abandoned > 0) {
        // Those tasks may still use the statics that go after main.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
