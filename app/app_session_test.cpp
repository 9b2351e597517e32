// The application's session with the real engine and the stand-in window
// on the offscreen platform: what a launch with a file leaves behind in a
// fresh profile.
#include "app/app_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "app/debug_dump.h"
#include "window/main_window_controller.h"
#include "window/osd_panel.h"
#include "engine/video_view.h"
#include "foundation/logger.h"
#include "foundation/utility_directories.h"
#include "foundation/utility_resume_positions.h"
#include "platform/qt/qt_main_queue_driver.h"
#include "player/controller_playback.h"
#include "player/osd_message.h"
#include "player/player_core.h"
#include "preferences/first_run_manager.h"
#include "preferences/preference.h"
#include "subtitles/subtitle_support.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;

class AppSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        scratch_ = fs::temp_directory_path() /
                   ("mirl-app-session-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(scratch_);
        fs::create_directories(scratch_);
        // Every folder the application keeps state in lies in the scratch
        // folder: the profile is fresh, nothing of the user's is touched.
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
            ::setenv(name, (scratch_ / name).c_str(), 1);
        }
        static int argc = 1;
        static char name[] = "app_session_test";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QApplication>(argc, argv);
        Preference::registerDefaults();
        Utility::setResumeStartParser(SubtitleSupport::parseResumeStartSeconds);
        mainQueue_ = std::make_unique<platform::qt::QtMainQueueDriver>();
        // The folders resolve once per process, under the first case's
        // scratch folder: each case starts with an empty one of its own.
        std::error_code ignored;
        fs::remove_all(Utility::watchLaterURL(), ignored);
        Utility::createDirIfNotExist(Utility::watchLaterURL());
    }

    void TearDown() override {
        session_.reset();
        PlayerCore::resetForTesting();
        mainQueue_.reset();
        application_.reset();
        // Thumbnail and history writes may still be finishing in the
        // background; they end shortly.
        std::error_code error;
        for (int attempt = 0; attempt < 100; ++attempt) {
            fs::remove_all(scratch_, error);
            if (!error) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    fs::path makeClip(const std::string& name, int seconds) {
        const fs::path clip = scratch_ / name;
        const std::string command =
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
            "testsrc2=size=160x120:rate=25:duration=" +
            std::to_string(seconds) +
            " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" +
            std::to_string(seconds) +
            " -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -ac 2 -shortest '" +
            clip.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return clip;
    }

    AppSession& newSession(bool quitWhenPlaybackEnds) {
        if (session_) {
            session_.reset();
            PlayerCore::resetForTesting();
        }
        session_ = std::make_unique<AppSession>(AppSession::Options{
            .quitWhenPlaybackEnds = quitWhenPlaybackEnds, .alertsToStandardError = true});
        session_->onQuit = [this](int status) {
            status_ = status;
            if (loop_) loop_->exit();
        };
        session_->start();
        return *session_;
    }

    // Runs the event loop until the session quits or `step` quits it.
    // Returns false when that takes unreasonably long (a hung run, not a
    // timing expectation).
    bool runSession(const std::function<void()>& step = {}) {
        QEventLoop loop;
        loop_ = &loop;
        bool hung = false;
        QTimer poll;
        QElapsedTimer clock;
        clock.start();
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (clock.elapsed() > 60000) {
                hung = true;
                loop.exit();
                return;
            }
            if (step && !session_->isQuitting()) step();
        });
        poll.start(20);
        loop.exec();
        loop_ = nullptr;
        return !hung;
    }

    static PlayerCore& player() { return *PlayerCore::playerCores().front(); }

    static bool isPlaying() {
        return !PlayerCore::playerCores().empty() &&
               player().info().state() == PlayerState::playing;
    }

    static std::vector<fs::path> resumeFiles() {
        std::vector<fs::path> files;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(Utility::watchLaterURL(), error)) {
            files.push_back(entry.path());
        }
        return files;
    }

    static std::string contentsOf(const fs::path& file) {
        std::ifstream stream(file);
        std::stringstream text;
        text << stream.rdbuf();
        return text.str();
    }

    fs::path scratch_;
    std::unique_ptr<QApplication> application_;
    std::unique_ptr<platform::qt::QtMainQueueDriver> mainQueue_;
    std::unique_ptr<AppSession> session_;
    QEventLoop* loop_ = nullptr;
    int status_ = -1;
};

TEST_F(AppSessionTest, QuittingWhilePlayingSavesThePositionAndTheNextLaunchResumes) {
    const fs::path clip = makeClip("clip.mp4", 6);
    Preference::set(platform::defaults::Value(false), Preference::Key::incognitoMode);

    newSession(false).openArguments({clip.string()});
    double quitAt = 0;
    ASSERT_TRUE(runSession([&] {
        if (isPlaying() && player().playback().getDouble("time-pos") >= 1.5) {
            quitAt = player().playback().getDouble("time-pos");
            session_->quit(0);
        }
    }));
    EXPECT_EQ(status_, 0);
    const auto files = resumeFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename(), Utility::mirlResumeMd5(clip.string()));
    const auto saved = SubtitleSupport::parseResumeStartSeconds(contentsOf(files[0]));
    ASSERT_TRUE(saved.has_value()) << contentsOf(files[0]);
    EXPECT_GE(*saved, quitAt - 0.5);

    // A second launch picks the file up where the first one left it.
    newSession(false).openArguments({clip.string()});
    double resumedAt = -1;
    ASSERT_TRUE(runSession([&] {
        // Once the clock has moved the resume seek is behind it.
        if (isPlaying() && player().playback().getDouble("time-pos") > 0.05) {
            resumedAt = player().playback().getDouble("time-pos");
            session_->quit(0);
        }
    }));
    EXPECT_GE(resumedAt, *saved - 0.5);
}

// Options typed on the command line or in a mirl:// link apply to the
// player they open, as numbers and flags.
TEST_F(AppSessionTest, TypedPlaybackOptionsReachTheEngineAndTheDebugDump) {
    const fs::path clip = makeClip("clip.mp4", 6);
    struct Seen {
        float volume = -1, rate = -1;
        bool paused = false;
        double time = -1;
        std::string dump;
    };
    // What the engine plays a moment after the file has loaded.
    const auto look = [&](Seen& seen) {
        int turns = 0;
        return runSession([&] {
            if (PlayerCore::playerCores().empty() || !isLoaded(player().info().state()) ||
                ++turns < 25) {
                return;
            }
            const PlaybackEngine& engine = player().playback().engine();
            seen = {engine.volume(), engine.playbackRate(), engine.isPausedFlag(),
                    engine.currentTime(), DebugDump::listing(player())};
            session_->quit(0);
        });
    };

    Seen options;
    newSession(false).openArguments(
        {"--playback-volume=50", "--playback-speed=1.5", clip.string()});
    ASSERT_TRUE(look(options));
    EXPECT_FLOAT_EQ(options.volume, 0.5f);
    EXPECT_FLOAT_EQ(options.rate, 1.5f);
    EXPECT_FALSE(options.paused) << options.dump;
    EXPECT_NE(options.dump.find("volume: 50"), std::string::npos) << options.dump;
    EXPECT_NE(options.dump.find("speed: 1.5"), std::string::npos) << options.dump;

    // Asked to start paused, the file stays paused once it has loaded.
    Seen paused;
    newSession(false).openArguments({"--playback-pause=yes", clip.string()});
    ASSERT_TRUE(look(paused));
    EXPECT_TRUE(paused.paused);
    EXPECT_LT(paused.time, 0.05);

    // A link's options, applied once its open is under way.
    Seen linked;
    AppSession& linking = newSession(false);
    linking.handleURLEvent("mirl://open?url=" + clip.string() +
                           "&playback_volume=30&playback_speed=2&playback_pause=yes");
    linking.openArguments({});
    ASSERT_TRUE(look(linked));
    EXPECT_FLOAT_EQ(linked.volume, 0.3f);
    EXPECT_FLOAT_EQ(linked.rate, 2.0f);
    EXPECT_TRUE(linked.paused);
}

TEST_F(AppSessionTest, ClosingTheLastWindowQuitsAndSavesThePosition) {
    const fs::path clip = makeClip("clip.mp4", 6);
    Preference::set(platform::defaults::Value(false), Preference::Key::incognitoMode);

    newSession(false).openArguments({clip.string()});
    ASSERT_TRUE(runSession([&] {
        auto& window = static_cast<MainWindowController&>(player().currentController());
        if (isPlaying() && window.isVisible() && player().playback().getDouble("time-pos") > 0.5) {
            window.widget()->close();
        }
    }));
    EXPECT_EQ(status_, 0);
    EXPECT_EQ(resumeFiles().size(), 1u);
    EXPECT_EQ(player().info().state(), PlayerState::shutDown);
}

TEST_F(AppSessionTest, PlayingToTheEndInPrivacyModeLeavesNoResumeFile) {
    const fs::path clip = makeClip("clip.mp4", 1);
    // Privacy mode is what a fresh profile has.
    Preference::set(platform::defaults::Value(true), Preference::Key::incognitoMode);

    newSession(true).openArguments({clip.string()});
    ASSERT_TRUE(runSession());
    EXPECT_EQ(status_, 0);
    EXPECT_TRUE(resumeFiles().empty());
    EXPECT_EQ(player().info().state(), PlayerState::shutDown);
}

// No welcome window exists to show the privacy onboarding in: the held
// opens are let through, and the onboarding is not recorded as seen.
TEST_F(AppSessionTest, AFreshProfilePlaysAndTheOnboardingStaysOutstanding) {
    const fs::path clip = makeClip("clip.mp4", 1);
    AppSession& session = newSession(true);
    ASSERT_TRUE(session.privacyGate().shouldDeferMediaOpen());
    session.openArguments({clip.string()});
    ASSERT_TRUE(runSession());
    EXPECT_EQ(status_, 0);
    EXPECT_FALSE(FirstRunManager::hasCompleted(FirstRunManager::Key::privacyOnboarding));
}

TEST_F(AppSessionTest, NothingPlayableEndsTheOneShotRunWithFailure) {
    const fs::path damaged = scratch_ / "damaged.mp4";
    std::ofstream(damaged) << std::string(4096, '\x5a');
    for (const auto& inputs : std::vector<std::vector<std::string>>{
             {damaged.string()}, {(scratch_ / "missing.mp4").string()}, {"-x", "value"}}) {
        newSession(true).openArguments(inputs);
        ASSERT_TRUE(runSession()) << inputs[0];
        EXPECT_EQ(status_, 1) << inputs[0];
    }
    // The damaged file was reported the way the player reports failed opens.
    newSession(true).openArguments({damaged.string()});
    ASSERT_TRUE(runSession());
    EXPECT_EQ(session_->shell().alertsShown(), std::vector<std::string>{"error_open"});
    // It names the file and says what is wrong with it.
    EXPECT_EQ(session_->shell().alertDetails(),
              std::vector<std::string>{
                  "damaged.mp4\n\nThe file is damaged or is not a format that can be played."});

    // Without a screen nobody can type an encrypted file's password: it
    // stays locked (standard error says why), and nothing else is tried.
    const fs::path locked = scratch_ / "locked.mirl";
    std::ofstream(locked) << std::string(4096, '\x33');
    newSession(true).openArguments({locked.string()});
    ASSERT_TRUE(runSession());
    EXPECT_EQ(status_, 1);
    EXPECT_TRUE(session_->shell().alertsShown().empty());

    // With a screen too: no window is left to close, so the run ends.
    newSession(false).openArguments({damaged.string()});
    ASSERT_TRUE(runSession());
    EXPECT_EQ(status_, 1);

    // Held back by the privacy gate, a request of which nothing is playable
    // says so when it is let through.
    const fs::path notes = scratch_ / "notes.txt";
    std::ofstream(notes) << "not media";
    newSession(true).openArguments({notes.string()});
    ASSERT_TRUE(runSession());
    EXPECT_EQ(status_, 1);
    EXPECT_EQ(session_->shell().alertsShown(), std::vector<std::string>{"nothing_to_open"});
}

// Standard input is opened by its text "-", not as the URL the gate kept,
// which would go the way of a network stream.
TEST_F(AppSessionTest, StandardInputHeldByThePrivacyGateOpensAsStandardInput) {
    std::vector<std::string> lines;
    Logger::TestConfiguration logging;
    logging.logsFolder = scratch_ / "logs";
    logging.standardOutput = [&](std::string_view line) { lines.emplace_back(line); };
    Logger::configureForTesting(std::move(logging));
    newSession(true).openArguments({"-"});
    ASSERT_TRUE(runSession());
    Logger::resetForTesting();
    const auto has = [&](const std::string& text) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    };
    EXPECT_TRUE(has("in main window"));
    EXPECT_FALSE(has("Open URL:"));
}

// Launched without a file on a screen, the application shows its welcome
// window a moment later and waits there; it does not take the moment
// before for a run with nothing left to show.
TEST_F(AppSessionTest, ALaunchWithoutAFileStaysOnTheWelcomeWindow) {
    struct WelcomeWindow final : AppWelcomeWindow {
        QWidget widget;
        void showWindow() override { widget.show(); }
        bool loaded() const override { return true; }
        void loadLastPlaybackInfo() override {}
        void reloadData() override {}
    };
    AppSession& session = newSession(false);
    WelcomeWindow* shown = nullptr;
    session.windows.welcome = [&](PlayerCore&) {
        auto window = std::make_unique<WelcomeWindow>();
        shown = window.get();
        return window;
    };
    session.openArguments({});
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(runSession([&] {
        // Long after the welcome decision and many looks for the end.
        if (clock.elapsed() > 1500) loop_->exit();
    }));
    EXPECT_FALSE(session.isQuitting());
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->widget.isVisible());
}

// While a prompt is up its answer may still open something, so the run
// does not end under it.
TEST_F(AppSessionTest, AnOpenPromptKeepsTheRunGoing) {
    QDialog prompt;
    prompt.setModal(true);
    prompt.show();
    newSession(true).openArguments({});
    int turns = 0;
    ASSERT_TRUE(runSession([&] {
        if (++turns == 10) prompt.hide();
    }));
    EXPECT_GE(turns, 10);
    // Nothing was asked for, so nothing failed.
    EXPECT_EQ(status_, 0);
}

TEST_F(AppSessionTest, AnAddedSubtitleFileShowsOverTheVideo) {
    const fs::path clip = makeClip("clip.mp4", 6);
    const fs::path subtitles = scratch_ / "clip-extra.srt";
    std::ofstream(subtitles) << "1\n00:00:00,000 --> 00:00:30,000\nHello there\n";

    newSession(false).openArguments({clip.string()});
    bool added = false;
    QWidget* overlay = nullptr;
    ASSERT_TRUE(runSession([&] {
        if (!isPlaying()) return;
        auto& window = static_cast<MainWindowController&>(player().currentController());
        if (!added) {
            added = true;
            ASSERT_GE(player().playback().command(PlaybackCommand("sub-add"), {subtitles.string()},
                                                  true, Logger::Level::debug),
                      0);
            return;
        }
        // Shown, and laid out over the picture by the engine's next refresh.
        QWidget* view = window.subtitleView();
        if (view && view->isVisible() &&
            window.videoWidget()->geometry().contains(view->geometry())) {
            overlay = view;
            EXPECT_TRUE(window.widget()->isAncestorOf(overlay));
            session_->quit(0);
        }
    }));
    EXPECT_NE(overlay, nullptr);
}

TEST_F(AppSessionTest, AnOnScreenMessageShowsItsTextInTheWindow) {
    const fs::path clip = makeClip("clip.mp4", 6);
    newSession(false).openArguments({clip.string()});
    QLabel* shown = nullptr;
    bool sought = false, sent = false;
    ASSERT_TRUE(runSession([&] {
        // Messages wait until playback has restarted, which this engine
        // reports after a seek.
        if (!isPlaying()) return;
        if (!sought) {
            sought = true;
            player().seekAbsolute(1);
            return;
        }
        if (player().info().disableOSDForFileLoading) return;
        auto& window = static_cast<MainWindowController&>(player().currentController());
        if (!sent) {
            sent = true;
            player().sendOSD(OSDMessage::customWithDetail("Hello", "there"));
            return;
        }
        ASSERT_NE(window.osdPanel(), nullptr);
        shown = window.osdPanel()->label();
        EXPECT_TRUE(window.osdPanel()->isVisible());
        EXPECT_EQ(shown->text().toStdString(), "Hello");
        EXPECT_EQ(window.osdPanel()->accessoryLabel()->text().toStdString(), "there");
        session_->quit(0);
    }));
    EXPECT_NE(shown, nullptr);
}

}  // namespace
}  // namespace mirl
