// The application's session with the real engine and the stand-in window
// on the offscreen platform: what a launch with a file leaves behind in a
// fresh profile.
#include "app/app_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "app/debug_dump.h"
#include "app/main_menu_wiring.h"
#include "app/open_url_window.h"
#include "app/testing/scratch_profile.h"
#include "controls/player_title_bar_view.h"
#include "encrypted-media/encrypted_media_test_support.h"
#include "engine/ui/video_view.h"
#include "foundation/application_commands.h"
#include "foundation/logger.h"
#include "foundation/ui/foundation_ui_test_support.h"
#include "foundation/ui/utility_alerts.h"
#include "foundation/utility_directories.h"
#include "foundation/utility_resume_positions.h"
#include "network-media/testing/handoff_test_site.h"
#include "platform/defaults/defaults_file.h"
#include "platform/defaults/user_defaults.h"
#include "platform/media/testing/sound_server.h"
#include "platform/qt/qt_main_queue_driver.h"
#include "platform/testing/required_tool.h"
#include "player/controller_playback.h"
#include "player/osd_message.h"
#include "player/player_core.h"
#include "preferences/first_run_manager.h"
#include "preferences/legacy_migration.h"
#include "preferences/preference.h"
#include "settings/font_picker_window_controller.h"
#include "subtitles/subtitle_support.h"
#include "subtitles/ui/external_subtitle_overlay.h"
#include "subtitles/ui/subtitle_text_layer.h"
#include "welcome-privacy-history/playback_history.h"
#include "window/control_bar_host.h"
#include "window/main_window_controller.h"
#include "window/osd_panel.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;

class AppSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        profile_ = std::make_unique<testing::ScratchProfile>("mirl-app-session");
        scratch_ = profile_->folder();
        static int argc = 1;
        static char name[] = "app_session_test";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QApplication>(argc, argv);
        Preference::registerDefaults();
        Utility::setResumeStartParser(SubtitleSupport::parseResumeStartSeconds);
        mainQueue_ = std::make_unique<platform::qt::QtMainQueueDriver>();
        testing::ScratchProfile::emptyResumeFolder();
    }

    void TearDown() override {
        session_.reset();
        PlayerCore::resetForTesting();
        // Its widgets go before the application object, as at quit.
        OpenURLWindow::destroyShared();
        mainQueue_.reset();
        application_.reset();
        profile_.reset();
    }

    fs::path makeClip(const std::string& name, int seconds, const std::string& size = "160x120") {
        return profile_->makeClip(name, seconds, size);
    }

    // With `onScreen` alerts show in windows instead of on standard error.
    AppSession& newSession(bool quitWhenPlaybackEnds, bool onScreen = false) {
        if (session_) {
            session_.reset();
            PlayerCore::resetForTesting();
        }
        session_ = std::make_unique<AppSession>(AppSession::Options{
            .quitWhenPlaybackEnds = quitWhenPlaybackEnds, .alertsToStandardError = !onScreen});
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

    std::unique_ptr<testing::ScratchProfile> profile_;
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

// A stored position is where the file opens only while the General pane's
// "resume last position" is on; off, the same file opens at its start.
TEST_F(AppSessionTest, AStoredPositionIsWhereTheFileOpensOnlyWhileResumingIsOn) {
    const fs::path clip = makeClip("clip.mp4", 8);
    Preference::set(platform::defaults::Value(false), Preference::Key::incognitoMode);
    struct Case {
        bool resume;
        double lowest;
        double highest;
    };
    for (const Case& c : {Case{true, 4.5, 8.0}, Case{false, 0.0, 2.0}}) {
        SCOPED_TRACE(c.resume ? "resuming on" : "resuming off");
        Preference::set(platform::defaults::Value(c.resume), Preference::Key::resumeLastPosition);
        {
            std::ofstream stored(Utility::watchLaterURL() / Utility::mirlResumeMd5(clip.string()));
            stored << "start=5.0\n";
        }
        newSession(false).openArguments({clip.string()});
        double openedAt = -1;
        ASSERT_TRUE(runSession([&] {
            // Once the clock has moved any resume seek is behind it.
            if (isPlaying() && player().playback().getDouble("time-pos") > 0.05) {
                openedAt = player().playback().getDouble("time-pos");
                session_->quit(0);
            }
        }));
        EXPECT_GE(openedAt, c.lowest);
        EXPECT_LT(openedAt, c.highest);
    }
}

// The Subtitles pane's encoding is the one a player started afterwards
// reads its subtitles in, and the one its Subtitle Encoding menu ticks.
TEST_F(AppSessionTest, ANewPlayerReadsSubtitlesInThePanesEncoding) {
    const fs::path clip = makeClip("clip.mp4", 3);
    Preference::set(platform::defaults::Value(std::string("WINDOWS-1251")),
                    Preference::Key::defaultEncoding);
    newSession(false).openArguments({clip.string()});
    std::optional<std::string> encoding;
    std::string codepage;
    ASSERT_TRUE(runSession([&] {
        if (!isPlaying()) return;
        encoding = player().info().subEncoding;
        codepage = player().playback().getString("sub-codepage").value_or("");
        session_->quit(0);
    }));
    EXPECT_EQ(encoding, "WINDOWS-1251");
    EXPECT_EQ(codepage, "WINDOWS-1251");
}

// The Codec pane's audio languages and the Subtitles pane's subtitle
// languages choose what a launched file plays and shows.
TEST_F(AppSessionTest, ALaunchedFilePlaysThePreferredLanguages) {
    const fs::path srt = scratch_ / "cues.srt";
    std::ofstream(srt) << "1\n00:00:00,000 --> 00:00:05,000\nCue\n";
    const fs::path clip = scratch_ / "languages.mkv";
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
        "testsrc2=size=160x120:rate=25:duration=5 -f lavfi -i sine=frequency=440:duration=5 "
        "-f lavfi -i sine=frequency=880:duration=5 -i '" +
        srt.string() + "' -i '" + srt.string() +
        "' -map 0:v -map 1:a -map 2:a -map 3:s -map 4:s -c:v libx264 -preset ultrafast "
        "-pix_fmt yuv420p -c:a aac -ac 1 -c:s srt -metadata:s:a:0 language=eng "
        "-metadata:s:a:1 language=ger -metadata:s:s:0 language=eng -metadata:s:s:1 language=ger "
        "-disposition:a:0 default '" +
        clip.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    Preference::set(platform::defaults::Value(std::string("de")), Preference::Key::audioLanguage);
    Preference::set(platform::defaults::Value(std::string("ja,de")), Preference::Key::subLang);

    newSession(false).openArguments({clip.string()});
    std::int64_t aid = -1, sid = -1;
    ASSERT_TRUE(runSession([&] {
        if (!isPlaying()) return;
        aid = player().playback().getInt("aid");
        sid = player().playback().getInt("sid");
        session_->quit(0);
    }));
    // Video 1, audio 2 (English) and 3 (German), subtitles 4 and 5.
    EXPECT_EQ(aid, 3);
    EXPECT_EQ(sid, 5);
}

// When the system is about to sleep, a playing file pauses only while the
// General pane's "pause when the system goes to sleep" is on.
TEST_F(AppSessionTest, APlayingFilePausesForTheSystemsSleepOnlyWhileTheSettingIsOn) {
    const fs::path clip = makeClip("clip.mp4", 6);
    for (const bool pauses : {true, false}) {
        SCOPED_TRACE(pauses ? "pausing on" : "pausing off");
        Preference::set(platform::defaults::Value(pauses), Preference::Key::pauseWhenGoesToSleep);
        newSession(false).openArguments({clip.string()});
        std::optional<PlayerState> afterSleep;
        int turnsAfterSleep = 0;
        ASSERT_TRUE(runSession([&] {
            if (!afterSleep) {
                if (!isPlaying()) return;
                session_->systemWillSleep();
                afterSleep = player().info().state();
            }
            // A few turns of the loop later the state still holds.
            if (++turnsAfterSleep < 5) return;
            afterSleep = player().info().state();
            session_->quit(0);
        }));
        EXPECT_EQ(afterSleep, pauses ? PlayerState::paused : PlayerState::playing);
    }
}

// A stream from a server: the position saved on quitting is the one its
// history record shows as progress, and a second launch resumes there.
TEST_F(AppSessionTest, AStreamsSavedPositionIsTheProgressOfItsHistoryRecord) {
    const fs::path clip = makeClip("clip.mp4", 6);
    Preference::set(platform::defaults::Value(false), Preference::Key::incognitoMode);
    testing::HandoffTestSite site{scratch_};
    const std::string url = site.url("/clip.mp4?session=1");

    newSession(false).openArguments({url});
    double quitAt = 0;
    ASSERT_TRUE(runSession([&] {
        if (isPlaying() && player().playback().getDouble("time-pos") >= 1.5) {
            quitAt = player().playback().getDouble("time-pos");
            EXPECT_EQ(player().info().resumeStateMd5(), PlaybackHistory(url, 6).resumeStateMd5());
            session_->quit(0);
        }
    }));
    ASSERT_EQ(resumeFiles().size(), 1u);
    const auto progress =
        Utility::playbackProgressFromWatchLater(PlaybackHistory(url, 6).resumeStateMd5());
    ASSERT_TRUE(progress.has_value()) << contentsOf(resumeFiles()[0]);
    EXPECT_GE(progress->second, quitAt - 0.5);

    newSession(false).openArguments({url});
    double resumedAt = -1;
    ASSERT_TRUE(runSession([&] {
        if (isPlaying() && player().playback().getDouble("time-pos") > 0.05) {
            resumedAt = player().playback().getDouble("time-pos");
            session_->quit(0);
        }
    }));
    EXPECT_GE(resumedAt, progress->second - 0.5);
}

// A load that fails while the Open URL panel shows its progress (a
// command-line address the server does not have; a wrong password typed
// into the panel) ends that progress: the panel shows the failure, with the
// address in red, and is the one place that says so.
TEST_F(AppSessionTest, AFailedLoadEndsTheOpenURLPanelsProgress) {
    const fs::path clip = makeClip("clip.mp4", 2);
    testing::HandoffTestSite site{scratch_};
    site.requireLogin(testing::HandoffTestSite::LoginScheme::basic, "viewer", "right");
    struct Case {
        std::string name;
        std::string path;
        std::function<void()> start;
    };
    const Case cases[] = {
        {"command line", "/gone.mp4",
         [&] { newSession(false, true).openArguments({site.url("/gone.mp4")}); }},
        {"panel", "/clip.mp4",
         [&] {
             newSession(false, true).openArguments({});
             OpenURLWindow& panel = OpenURLWindow::shared();
             panel.showForMenu(false);
             panel.urlField()->setText(QString::fromStdString(site.url("/clip.mp4")));
             panel.usernameField()->setText("viewer");
             panel.passwordField()->setText("wrong");
             panel.openBtnAction();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.start();
        std::vector<std::string> boxes;
        std::string address;
        ASSERT_TRUE(runSession([&] {
            // An alert box would wait for a click nobody gives here.
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                    boxes.push_back(box->text().toStdString());
                    box->reject();
                }
            }
            if (!OpenURLWindow::exists() || !OpenURLWindow::shared().isVisible()) return;
            const OpenURLWindow& panel = OpenURLWindow::shared();
            if (!panel.overlayView()->isVisible() && panel.errorMessageLabel()->isVisible()) {
                address = panel.urlField()->text().toStdString();
                session_->quit(0);
            }
        }));
        // The address that failed is back in the field.
        EXPECT_NE(address.find(c.path), std::string::npos) << address;
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        EXPECT_TRUE(session_->shell().alertsShown().empty());
    }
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

// Every option of the command line and every item of a mirl:// link, one
// row each, through the real session and engine: each must change what it
// names where the user sees it. A row whose handler went missing stays at
// the default and turns the table red.
class AppSurfaceTest : public AppSessionTest {
  protected:
    struct Row {
        std::string name;
        // The launch's arguments, or a mirl:// link when `link` is set.
        std::vector<std::string> arguments;
        std::string link;
        // Checked on the first player a moment after its file loaded.
        std::function<bool(PlayerCore&, const PlaybackEngine&)> holds;
        // What the row saw, for its failure message.
        std::function<std::string(PlayerCore&, const PlaybackEngine&)> seen;
        // Run before the launch (a privacy mode it turns off is on again
        // for the next row); checked once the session has quit.
        std::function<void()> prepare = {};
        std::function<bool()> afterQuit = {};
    };

    // Runs the row's launch until its first player has played a moment;
    // returns whether the row held and what it saw.
    std::pair<bool, std::string> run(const Row& row) {
        // Each row starts from no saved position: the rows before it quit
        // with one of the same clip.
        for (const auto& file : resumeFiles()) fs::remove(file);
        if (row.prepare) row.prepare();
        AppSession& session = newSession(false);
        if (!row.link.empty()) session.handleURLEvent(row.link);
        session.openArguments(row.arguments);
        bool held = false;
        std::string seen = "never loaded";
        int turns = 0;
        const bool ended = runSession([&] {
            if (PlayerCore::playerCores().empty() || !isLoaded(player().info().state()) ||
                ++turns < 25) {
                return;
            }
            const PlaybackEngine& engine = player().playback().engine();
            held = row.holds(player(), engine);
            seen = row.seen ? row.seen(player(), engine) : std::string();
            session_->quit(0);
        });
        if (!ended) seen += " (the run hung)";
        if (row.afterQuit) {
            session_.reset();
            PlayerCore::resetForTesting();
            if (!row.afterQuit()) {
                held = false;
                seen += " (and not after quitting)";
            }
        }
        Preference::remove(Preference::Key::incognitoMode);
        return {held, seen};
    }

    void runTable(const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            const auto [held, seen] = run(row);
            EXPECT_TRUE(held) << row.name << ": saw " << seen;
        }
    }

    static std::string numbers(const PlaybackEngine& e) {
        std::ostringstream text;
        text << "volume " << e.volume() << ", mute " << e.isMuted() << ", speed "
             << e.playbackRate() << ", paused " << e.isPausedFlag() << ", time " << e.currentTime()
             << ", loop " << e.loopFile() << ", audio-delay " << e.audioDelay() << ", sub-delay "
             << e.subDelay() << "/" << e.secondarySubDelay() << ", sub-pos " << e.subPos() << "/"
             << e.secondarySubPos() << ", sub-scale " << e.subScale() << ", sub-visibility "
             << e.subVisible() << "/" << e.secondSubVisible() << ", ab " << e.abLoopA() << "-"
             << e.abLoopB() << ", vid " << e.selectedVid() << ", aid " << e.selectedAid()
             << ", sid " << e.selectedSid() << "/" << e.selectedSecondSid() << ", font "
             << e.subtitleStyle().fontName;
        return text.str();
    }

    // A clip whose tracks are numbered video 1, audio 2, subtitles 3 and 4.
    fs::path makeTrackClip(const std::string& name) {
        const fs::path clip = scratch_ / name;
        // Not beside the clip, where the player would find them as its own.
        const fs::path sources = scratch_ / "track-sources";
        fs::create_directories(sources);
        for (const char* language : {"eng", "deu"}) {
            std::ofstream(sources / (std::string(language) + ".srt"))
                << "1\n00:00:00,000 --> 00:00:06,000\n"
                << language << "\n";
        }
        const std::string command =
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
            "testsrc2=size=160x120:rate=25:duration=6 -f lavfi -i "
            "sine=frequency=440:sample_rate=48000:duration=6 -i '" +
            (sources / "eng.srt").string() + "' -i '" + (sources / "deu.srt").string() +
            "' -map 0:v -map 1:a -map 2:s -map 3:s -c:v libx264 -preset veryfast -pix_fmt yuv420p "
            "-c:a aac -ac 2 -c:s mov_text -metadata:s:s:0 language=eng -metadata:s:s:1 "
            "language=deu '" +
            clip.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        fs::remove_all(sources);
        return clip;
    }

    // The engine's properties a `--playback-NAME=VALUE` or a link item sets
    // on a clip of makeTrackClip().
    static std::vector<std::pair<std::string, std::function<bool(const PlaybackEngine&)>>>
    trackProperties() {
        return {
            {"vid=no", [](const PlaybackEngine& e) { return e.selectedVid() == 0; }},
            {"aid=no", [](const PlaybackEngine& e) { return e.selectedAid() == 0; }},
            {"sid=4", [](const PlaybackEngine& e) { return e.selectedSid() == 4; }},
            {"secondary-sid=3", [](const PlaybackEngine& e) { return e.selectedSecondSid() == 3; }},
        };
    }

    static bool near(double a, double b) { return std::abs(a - b) < 1e-6; }

    // Players that were given something to play (the first player of a
    // session exists before any file is opened).
    static std::size_t playersWithMedia() {
        const auto players = PlayerCore::playerCores();
        return static_cast<std::size_t>(std::count_if(players.begin(), players.end(), [](auto* p) {
            return p->info().currentURL().has_value();
        }));
    }

    // The engine's properties one `--playback-NAME=VALUE` or link item sets.
    static std::vector<std::pair<std::string, std::function<bool(const PlaybackEngine&)>>>
    engineProperties() {
        return {
            {"volume=30", [](const PlaybackEngine& e) { return near(e.volume(), 0.3); }},
            {"mute=yes", [](const PlaybackEngine& e) { return e.isMuted(); }},
            {"speed=1.5", [](const PlaybackEngine& e) { return near(e.playbackRate(), 1.5); }},
            {"pause=yes", [](const PlaybackEngine& e) { return e.isPausedFlag(); }},
            {"loop-file=inf", [](const PlaybackEngine& e) { return e.loopFile() == "inf"; }},
            {"audio-delay=0.25",
             [](const PlaybackEngine& e) { return near(e.audioDelay(), 0.25); }},
            {"sub-delay=0.5", [](const PlaybackEngine& e) { return near(e.subDelay(), 0.5); }},
            {"secondary-sub-delay=0.75",
             [](const PlaybackEngine& e) { return near(e.secondarySubDelay(), 0.75); }},
            {"sub-pos=40", [](const PlaybackEngine& e) { return near(e.subPos(), 40); }},
            {"secondary-sub-pos=30",
             [](const PlaybackEngine& e) { return near(e.secondarySubPos(), 30); }},
            {"sub-scale=2", [](const PlaybackEngine& e) { return near(e.subScale(), 2); }},
            {"sub-visibility=no", [](const PlaybackEngine& e) { return !e.subVisible(); }},
            {"secondary-sub-visibility=no",
             [](const PlaybackEngine& e) { return !e.secondSubVisible(); }},
            {"start=3", [](const PlaybackEngine& e) { return e.currentTime() >= 2.9; }},
        };
    }
};

TEST_F(AppSurfaceTest, EveryCommandLineOptionChangesWhatItNames) {
    const fs::path clip = makeClip("clip.mp4", 6);
    const fs::path other = makeClip("other.mp4", 6);
    const fs::path tracks = makeTrackClip("tracks.mp4");
    std::vector<Row> rows;
    const auto seenNumbers = [](PlayerCore&, const PlaybackEngine& e) { return numbers(e); };
    for (const auto& [option, holds] : engineProperties()) {
        rows.push_back({"--playback-" + option,
                        {"--playback-" + option, clip.string()},
                        "",
                        [holds = holds](PlayerCore&, const PlaybackEngine& e) { return holds(e); },
                        seenNumbers});
    }
    for (const auto& [option, holds] : trackProperties()) {
        rows.push_back({"--playback-" + option,
                        {"--playback-" + option, tracks.string()},
                        "",
                        [holds = holds](PlayerCore&, const PlaybackEngine& e) { return holds(e); },
                        seenNumbers});
    }
    // Positions are kept only outside privacy mode; the resume file of the
    // clip is what an earlier launch would have left.
    const auto keepingPositions = [] {
        Preference::set(platform::defaults::Value(false), Preference::Key::incognitoMode);
    };
    const auto resumeFile = [clip] {
        return fs::path(Utility::watchLaterURL()) / Utility::mirlResumeMd5(clip.string());
    };
    // The player splits a list into a player per file: each is asked the
    // same. A flag given without a value is "yes".
    rows.push_back({"--playback-pause with two files",
                    {"--playback-pause", clip.string(), other.string()},
                    "",
                    [](PlayerCore&, const PlaybackEngine&) {
                        bool all = PlayerCore::playerCores().size() == 2;
                        for (PlayerCore* each : PlayerCore::playerCores())
                            all = all && each->playback().engine().isPausedFlag() &&
                                  each->info().state() == PlayerState::paused;
                        return all;
                    },
                    [](PlayerCore&, const PlaybackEngine&) {
                        std::string text;
                        for (PlayerCore* each : PlayerCore::playerCores())
                            text += numbers(each->playback().engine()) + " state " +
                                    std::to_string(static_cast<int>(each->info().state())) + "; ";
                        return text;
                    }});
    rows.push_back({"--playback-sub-font",
                    {"--playback-sub-font=DejaVu Serif", clip.string()},
                    "",
                    [](PlayerCore&, const PlaybackEngine& e) {
                        return e.subtitleStyle().fontName == "DejaVu Serif";
                    },
                    seenNumbers});
    // The title the media controls and a stream's window show.
    rows.push_back({"--playback-force-media-title",
                    {"--playback-force-media-title=A given title", clip.string()},
                    "",
                    [](PlayerCore& p, const PlaybackEngine&) {
                        return p.getMediaTitle(false) == "A given title";
                    },
                    [](PlayerCore& p, const PlaybackEngine&) { return p.getMediaTitle(false); }});
    rows.push_back({"--playback-ontop",
                    {"--playback-ontop=yes", clip.string()},
                    "",
                    [](PlayerCore& p, const PlaybackEngine&) { return p.mainWindow().isOntop(); },
                    [](PlayerCore& p, const PlaybackEngine&) {
                        return std::string("on top ") + (p.mainWindow().isOntop() ? "1" : "0");
                    }});
    rows.push_back({"--playback-save-position-on-quit",
                    {"--playback-save-position-on-quit=no", clip.string()},
                    "",
                    [](PlayerCore&, const PlaybackEngine&) { return true; },
                    [](PlayerCore&, const PlaybackEngine&) {
                        return "resume files " + std::to_string(resumeFiles().size());
                    },
                    keepingPositions,
                    [] { return resumeFiles().empty(); }});
    rows.push_back({"--playback-resume-playback",
                    {"--playback-resume-playback=no", clip.string()},
                    "",
                    [](PlayerCore&, const PlaybackEngine& e) { return e.currentTime() < 2; },
                    seenNumbers,
                    [keepingPositions, resumeFile] {
                        keepingPositions();
                        std::ofstream(resumeFile()) << SubtitleSupport::resumeConfigContent(4);
                    }});
    // Only the ones the engine keeps: the address options are shown to
    // reach a server in ALaunchsRefererAndUserAgentReachTheServer.
    rows.push_back({"--playback-ab-loop-a and -b",
                    {"--playback-ab-loop-a=1", "--playback-ab-loop-b=2", clip.string()},
                    "",
                    [](PlayerCore&, const PlaybackEngine& e) {
                        return near(e.abLoopA(), 1) && near(e.abLoopB(), 2);
                    },
                    seenNumbers});
    rows.push_back({"--playback-fullscreen",
                    {"--playback-fullscreen=yes", clip.string()},
                    "",
                    [](PlayerCore& p, const PlaybackEngine&) { return p.isWindowFullScreen(); },
                    [](PlayerCore& p, const PlaybackEngine&) {
                        return std::string("full screen ") + (p.isWindowFullScreen() ? "1" : "0");
                    }});
    const auto playing = [](const fs::path& file) {
        return [file](PlayerCore& p, const PlaybackEngine& e) {
            return e.currentPath() == file.string() && p.info().currentURL().has_value();
        };
    };
    const auto seenPath = [](PlayerCore& p, const PlaybackEngine& e) {
        std::string urls;
        for (PlayerCore* each : PlayerCore::playerCores())
            urls += " " + (each->info().currentURL() ? each->info().currentURL()->absoluteString()
                                                     : std::string("none"));
        return "path " + e.currentPath().value_or("none") + ", players" + urls + ", url " +
               (p.info().currentURL() ? p.info().currentURL()->absoluteString() : "none");
    };
    rows.push_back({"a file", {clip.string()}, "", playing(clip), seenPath});
    rows.push_back({"a file:// URL", {"file://" + clip.string()}, "", playing(clip), seenPath});
    // A list opens a player per file with or without the option: the
    // player splits any list it is given.
    for (const bool separate : {false, true}) {
        std::vector<std::string> arguments = {clip.string(), other.string()};
        if (separate) arguments.insert(arguments.begin(), "--separate-windows");
        rows.push_back({separate ? "--separate-windows: a player per file" : "two files", arguments,
                        "",
                        [&](PlayerCore& p, const PlaybackEngine& e) {
                            return playing(clip)(p, e) && playersWithMedia() == 2;
                        },
                        seenPath});
    }
    runTable(rows);
}

// "-" and "--stdin" with the clip on standard input: it plays as the file
// does.
TEST_F(AppSurfaceTest, StandardInputPlaysAsTheFileDoes) {
    const fs::path clip = makeClip("clip.mp4", 6);
    const int held = ::dup(0);
    for (const char* standardInput : {"-", "--stdin"}) {
        const int input = ::open(clip.c_str(), O_RDONLY);
        ASSERT_GE(input, 0);
        ::dup2(input, 0);
        ::close(input);
        const auto [played, seen] = run({standardInput,
                                         {standardInput},
                                         "",
                                         [](PlayerCore&, const PlaybackEngine& e) {
                                             return e.duration() > 5 && playersWithMedia() == 1;
                                         },
                                         [](PlayerCore&, const PlaybackEngine& e) {
                                             return "duration " + std::to_string(e.duration());
                                         }});
        EXPECT_TRUE(played) << standardInput << ": saw " << seen;
    }
    ::dup2(held, 0);
    ::close(held);
}

TEST_F(AppSurfaceTest, EveryMirlLinkItemChangesWhatItNames) {
    const fs::path clip = makeClip("clip.mp4", 6);
    const fs::path tracks = makeTrackClip("tracks.mp4");
    const std::string url = "url=" + clip.string();
    std::vector<Row> rows;
    const auto seenNumbers = [](PlayerCore&, const PlaybackEngine& e) { return numbers(e); };
    for (const auto& [option, holds] : engineProperties()) {
        std::string item = "playback_" + option;
        rows.push_back({"playback_" + option.substr(0, option.find('=')),
                        {},
                        "mirl://open?" + url + "&" + item,
                        [holds = holds](PlayerCore&, const PlaybackEngine& e) { return holds(e); },
                        seenNumbers});
    }
    for (const auto& [option, holds] : trackProperties()) {
        rows.push_back({"playback_" + option.substr(0, option.find('=')),
                        {},
                        "mirl://open?url=" + tracks.string() + "&playback_" + option,
                        [holds = holds](PlayerCore&, const PlaybackEngine& e) { return holds(e); },
                        seenNumbers});
    }
    const auto seenWindow = [](PlayerCore& p, const PlaybackEngine& e) {
        return "path " + e.currentPath().value_or("none") + ", players " +
               std::to_string(playersWithMedia()) + ", full screen " +
               (p.isWindowFullScreen() ? "1" : "0");
    };
    const auto playsClip = [clip](PlayerCore&, const PlaybackEngine& e) {
        return e.currentPath() == clip.string();
    };
    rows.push_back({"open", {}, "mirl://open?" + url, playsClip, seenWindow});
    rows.push_back({"weblink", {}, "mirl://weblink?" + url, playsClip, seenWindow});
    rows.push_back({"full_screen",
                    {},
                    "mirl://open?" + url + "&full_screen=1",
                    [](PlayerCore& p, const PlaybackEngine&) { return p.isWindowFullScreen(); },
                    seenWindow});
    runTable(rows);

    // new_window: a player of its own beside the one already playing.
    AppSession& session = newSession(false);
    session.openArguments({clip.string()});
    std::size_t players = 0;
    bool linked = false;
    int turns = 0;
    ASSERT_TRUE(runSession([&] {
        if (PlayerCore::playerCores().empty() || !isLoaded(player().info().state())) return;
        if (!linked) {
            session_->handleURLEvent("mirl://open?" + url + "&new_window=1");
            linked = true;
            return;
        }
        if (++turns < 50) return;
        players = PlayerCore::playerCores().size();
        session_->quit(0);
    }));
    EXPECT_EQ(players, 2u) << "new_window";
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

// An address the player cannot play (a page's script, another program's
// scheme), whether in a mirl:// link or on the command line, is refused
// with one message naming its scheme; nothing opens, not even the Open URL
// panel.
TEST_F(AppSessionTest, AnAddressOfAnUnplayableSchemeIsRefusedWithOneMessageNamingIt) {
    struct Case {
        std::string argument;
        std::string detail;
    };
    const Case cases[] = {
        {"mirl://open?url=javascript:alert(1)",
         "Addresses beginning \u201cjavascript:\u201d cannot be played."},
        {"mirl://weblink?url=data:text/html,hi&new_window=1",
         "Addresses beginning \u201cdata:\u201d cannot be played."},
        {"javascript:alert(1)", "Addresses beginning \u201cjavascript:\u201d cannot be played."},
    };
    for (const Case& c : cases) {
        newSession(false).openArguments({c.argument});
        ASSERT_TRUE(runSession()) << c.argument;
        EXPECT_EQ(status_, 1) << c.argument;
        EXPECT_EQ(session_->shell().alertsShown(), std::vector<std::string>{"unsupported_url"})
            << c.argument;
        EXPECT_EQ(session_->shell().alertDetails(), std::vector<std::string>{c.detail})
            << c.argument;
        EXPECT_FALSE(OpenURLWindow::exists()) << c.argument;
        for (const PlayerCore* each : PlayerCore::playerCores()) {
            EXPECT_FALSE(each->info().currentURL()) << c.argument;
        }
    }
}

// A path on the command line that is not there, or a folder with nothing
// to play in it, is said in a window on a screen and on standard error
// (for the terminal it was typed in), and the run ends with 1 once the
// alert is answered.
TEST_F(AppSessionTest, AMissingPathOrAnEmptyFolderIsSaidInAWindowAndOnStandardError) {
    const fs::path empty = scratch_ / "empty folder";
    fs::create_directories(empty);
    std::ofstream(empty / "notes.txt") << "not media";
    const fs::path missing = scratch_ / "missing.mp4";
    // A user who has seen the privacy onboarding: the command line opens at once.
    FirstRunManager::markCompleted(FirstRunManager::Key::privacyOnboarding);
    struct Case {
        fs::path argument;
        std::string message;
    };
    for (const Case& c : {Case{missing, "There is no such file or folder."},
                          Case{empty, "There is nothing that can be opened."}}) {
        std::string shown;
        mirl::testing::whenDialogShows([&](QWidget* dialog) {
            shown = static_cast<QMessageBox*>(dialog)->informativeText().toStdString();
            dialog->close();
        });
        ::testing::internal::CaptureStderr();
        newSession(false, true).openArguments({c.argument.string()});
        const bool ended = runSession();
        const std::string printed = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ended) << c.argument;
        EXPECT_EQ(status_, 1) << c.argument;
        EXPECT_EQ(shown, c.message + "\n\n" + c.argument.string());
        EXPECT_NE(printed.find("MirlPlay: " + c.message + " " + c.argument.string() + "\n"),
                  std::string::npos)
            << printed;
    }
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

// With nothing to open the first window is decided on the event loop's
// first turns, not after a fixed wait. Only a hand-over from another launch
// that is arriving holds the decision, at most a tenth of a second, so that
// the file it names takes the screen instead of the welcome window. The
// main queue's clock stands still unless a row moves it.
TEST_F(AppSessionTest, TheWelcomeDecisionWaitsOnlyForAHandOverOnItsWay) {
    struct WelcomeWindow final : AppWelcomeWindow {
        explicit WelcomeWindow(int& shows) : shows(shows) {}
        void showWindow() override { shows += 1; }
        bool loaded() const override { return true; }
        void loadLastPlaybackInfo() override {}
        void reloadData() override {}
        int& shows;
    };
    FirstRunManager::markCompleted(FirstRunManager::Key::privacyOnboarding);
    const struct {
        const char* launch;
        bool arriving;   // a hand-over connected, its request unread
        bool delivered;  // and then read, naming a file
        int clockSteps;  // 5 ms steps of the main queue's clock
        bool welcomeShown;
    } rows[] = {
        {"nothing arriving", false, false, 0, true},
        {"a hand-over on its way", true, false, 0, false},
        {"a hand-over read: its file opens instead", true, true, 30, false},
        {"a hand-over that never completes", true, false, 20, true},
    };
    auto clock = std::make_shared<platform::dispatch::ManualClock>();
    platform::dispatch::MainQueue::setClock(clock);
    const struct RealClockAgain {
        ~RealClockAgain() { platform::dispatch::MainQueue::setClock(nullptr); }
    } realClockAgain;
    const auto turn = [] {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.launch);
        AppSession& session = newSession(false);
        int shows = 0;
        session.windows.welcome = [&shows](PlayerCore&) {
            return std::make_unique<WelcomeWindow>(shows);
        };
        bool arriving = row.arriving;
        session.handOverArriving = [&arriving] { return arriving; };
        session.openArguments({});
        turn();
        if (row.delivered) {
            session.handleForwardedArguments({(scratch_ / "clip.mp4").string()}, scratch_);
            arriving = false;
        }
        for (int step = 0; step < row.clockSteps; ++step) {
            clock->advance(std::chrono::milliseconds(5));
            turn();
        }
        EXPECT_EQ(shows > 0, row.welcomeShown);
        session.handOverArriving = nullptr;
    }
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

// The password prompt on screen: its file's name in its text.
QDialog* passwordPrompt(std::string& file) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (!dialog || dialog->objectName() != "encryptedPlayPasswordPrompt" ||
            !dialog->isVisible()) {
            continue;
        }
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            const QString text = label->text();
            const auto open = text.indexOf(QString::fromUtf8("\u201c"));
            const auto close = text.indexOf(QString::fromUtf8("\u201d"));
            if (open >= 0 && close > open)
                file = text.mid(open + 1, close - open - 1).toStdString();
        }
        return dialog;
    }
    return nullptr;
}

int visiblePasswordPrompts() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == "encryptedPlayPasswordPrompt" && widget->isVisible()) ++count;
    }
    return count;
}

// Two encrypted files on the command line, and one beside a plain file:
// each gets its own prompt, one after the other, and its own window.
TEST_F(AppSessionTest, EveryEncryptedFileOfOneLaunchAsksForItsPasswordAndPlays) {
    const fs::path clip = makeClip("clip.mp4", 6);
    const std::string password = testing::password;
    for (const char* name : {"a1.mp4.mirl", "a2.mp4.mirl"}) testing::seal(clip, scratch_ / name);
    const fs::path plain = scratch_ / "v.mp4";
    fs::copy_file(clip, plain);
    struct Launch {
        std::vector<std::string> arguments;
        std::vector<std::string> asked;
        std::set<std::string> playing;
    };
    for (const Launch& launch :
         {Launch{{"a1.mp4.mirl", "a2.mp4.mirl"},
                 {"a1.mp4.mirl", "a2.mp4.mirl"},
                 {"a1.mp4.mirl", "a2.mp4.mirl"}},
          Launch{{"a1.mp4.mirl", "v.mp4"}, {"a1.mp4.mirl"}, {"a1.mp4.mirl", "v.mp4"}}}) {
        SCOPED_TRACE(launch.arguments.front() + " " + launch.arguments.back());
        std::vector<std::string> paths;
        for (const auto& name : launch.arguments) paths.push_back((scratch_ / name).string());
        newSession(false, true).openArguments(paths);
        std::vector<std::string> asked;
        int mostPromptsAtOnce = 0;
        std::set<std::string> playing;
        ASSERT_TRUE(runSession([&] {
            mostPromptsAtOnce = std::max(mostPromptsAtOnce, visiblePasswordPrompts());
            std::string file;
            if (QDialog* prompt = passwordPrompt(file)) {
                asked.push_back(file);
                prompt->findChild<QLineEdit*>("password")
                    ->setText(QString::fromStdString(password));
                prompt->accept();
                return;
            }
            playing.clear();
            for (PlayerCore* player : PlayerCore::playerCores()) {
                const auto& url = player->info().currentURL();
                if (url && player->info().state() == PlayerState::playing)
                    playing.insert(url->lastPathComponent());
            }
            if (playing == launch.playing) session_->quit(0);
        })) << "playing: "
            << playing.size();
        EXPECT_EQ(asked, launch.asked);
        EXPECT_EQ(mostPromptsAtOnce, 1);
        EXPECT_EQ(playing, launch.playing);
    }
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

// The request options of a launch go with every request of the stream it
// opens; a site that checks its Referer plays.
TEST_F(AppSessionTest, ALaunchsRefererAndUserAgentReachTheServer) {
    const fs::path clip = makeClip("clip.mp4", 2);
    testing::HandoffTestSite site{scratch_};
    site.requireHeaders({"Referer"});
    newSession(true).openArguments({"--playback-referrer=https://page.example/watch?v=1",
                                    "--playback-user-agent=TestAgent/2.0", site.url("/clip.mp4")});
    bool played = false;
    ASSERT_TRUE(runSession([&] { played = played || isPlaying(); }));
    EXPECT_TRUE(played);
    EXPECT_EQ(status_, 0);
    const auto log = site.log();
    ASSERT_FALSE(log.empty());
    for (const auto& request : log) {
        EXPECT_EQ(request.header("Referer"), "https://page.example/watch?v=1") << request.path;
        EXPECT_EQ(request.header("User-Agent"), "TestAgent/2.0") << request.path;
    }
}

// A window of the application's that counts how often it was shown.
class CountedWindow final : public AppWindow {
  public:
    explicit CountedWindow(int& shown) : shown_(shown) {}
    void showWindow() override { ++shown_; }

  private:
    int& shown_;
};

TEST_F(AppSessionTest, ThePrivacyChipOfThePlayerWindowOpensThePrivacyCentre) {
    // Wide enough for the title bar to show the chip.
    const fs::path clip = makeClip("clip.mp4", 6, "640x360");
    AppSession& session = newSession(false);
    int shown = 0;
    session.windows.privacyCenter = [&shown] { return std::make_unique<CountedWindow>(shown); };
    session.openArguments({clip.string()});
    ASSERT_TRUE(runSession([&] {
        if (!isPlaying()) return;
        auto& window = static_cast<MainWindowController&>(player().currentController());
        if (!window.controlBar()) return;
        auto* titleBar = static_cast<PlayerTitleBarView*>(window.controlBar()->titleBarView());
        QWidget* chip = titleBar->privacyChip();
        window.showUI();
        if (!chip || !chip->isVisible()) return;
        QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
        session_->quit(0);
    }));
    EXPECT_EQ(shown, 1);
}

// Answers each question box the application shows, once it is up, with the
// next of the buttons; what it asked is kept.
class QuestionAnswerer {
  public:
    explicit QuestionAnswerer(std::vector<QMessageBox::StandardButton> buttons)
        : buttons_(std::move(buttons)) {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || asked.size() == buttons_.size()) return;
            asked.push_back(box->text().toStdString());
            box->button(buttons_[asked.size() - 1])->click();
        });
        poll_.start(20);
    }
    std::vector<std::string> asked;

  private:
    std::vector<QMessageBox::StandardButton> buttons_;
    QTimer poll_;
};

// Delete with the modifiers, pressed in the playing window.
void pressDelete(Qt::KeyboardModifiers modifiers) {
    auto& window =
        static_cast<MainWindowController&>(PlayerCore::playerCores().front()->currentController());
    QTest::keyClick(window.widget(), Qt::Key_Delete, modifiers);
}

// Ctrl+Shift+Del, the default binding of the permanent delete, has no menu
// item: the window's own key handling takes it to the menu's action, which
// asks first. A "no" leaves the file and the playback as they were; a "yes"
// deletes the file and stops the player.
TEST_F(AppSessionTest, CtrlShiftDeleteInThePlayerWindowDeletesOnlyAfterAYes) {
    const fs::path clip = makeClip("keep me.mp4", 6);
    AppSession& session = newSession(false);
    const auto menus = MainMenuWiring::make(session);
    session.openArguments({clip.string()});
    QuestionAnswerer answers({QMessageBox::Cancel, QMessageBox::Yes});
    const auto deleteForGood = Qt::ControlModifier | Qt::ShiftModifier;
    std::size_t presses = 0;
    ASSERT_TRUE(runSession([&] {
        if (presses == 0 && isPlaying()) {
            pressDelete(deleteForGood);
            ++presses;
        } else if (presses == 1 && answers.asked.size() == 1) {
            EXPECT_TRUE(fs::exists(clip));
            EXPECT_TRUE(isPlaying());
            pressDelete(deleteForGood);
            ++presses;
        } else if (presses == 2 && !fs::exists(clip) && !isPlaying()) {
            session_->quit(0);
        }
    }));
    ASSERT_EQ(answers.asked.size(), 2u);
    for (const std::string& question : answers.asked) {
        EXPECT_NE(question.find("\u201ckeep me.mp4\u201d"), std::string::npos) << question;
        EXPECT_NE(question.find("cannot be undone"), std::string::npos) << question;
    }
    // Declining was no failure.
    EXPECT_TRUE(session.shell().alertsShown().empty());
}

// The media keys' bindings run on the window, not through the menu's
// shortcuts.
TEST_F(AppSessionTest, ALiveCaptionsBindingRunOnThePlayerWindowSwitchesThem) {
    const fs::path clip = makeClip("clip.mp4", 6);
    AppSession& session = newSession(false);
    const auto menus = MainMenuWiring::make(session);
    int switched = 0;
    const auto observation = Preference::observe(Preference::Key::liveCaptionsEnabled,
                                                 [&switched](const auto&) { ++switched; });
    session.openArguments({clip.string()});
    bool ran = false;
    ASSERT_TRUE(runSession([&] {
        if (!ran && isPlaying()) {
            ran = true;
            auto& window = static_cast<MainWindowController&>(player().currentController());
            EXPECT_TRUE(
                window.handleKeyBinding(KeyMapping("F8", "toggle-live-captions", true, {})));
        } else if (ran && switched > 0) {
            session_->quit(0);
        }
    }));
    EXPECT_GT(switched, 0);
}

// An alert that asks for it switches the whole main menu off while it is
// open, and on again once it is answered.
TEST_F(AppSessionTest, TheMainMenuIsOffWhileAnAlertThatAsksForItIsOpen) {
    AppSession& session = newSession(false);
    const auto menus = MainMenuWiring::make(session);
    QAction* quit = menus->item("quit");
    ASSERT_NE(quit, nullptr);
    ASSERT_TRUE(quit->isEnabled());
    std::optional<bool> enabledWhileOpen;
    testing::whenDialogShows([&](QWidget* dialog) {
        enabledWhileOpen = quit->isEnabled();
        qobject_cast<QMessageBox*>(dialog)->accept();
    });
    Utility::showAlert("error_open", std::nullopt, std::nullopt, Utility::AlertStyle::critical,
                       nullptr, std::nullopt, true);
    EXPECT_EQ(enabledWhileOpen, std::optional<bool>(false));
    EXPECT_TRUE(quit->isEnabled());
}

// Ctrl+Del is the menu item's own shortcut, but the item is switched on
// only when its menu opens: before that the window's key handling takes
// the key to the same action.
TEST_F(AppSessionTest, CtrlDeleteMovesThePlayingFileToTheTrashWhereItCanBeRestored) {
    const fs::path clip = makeClip("clip.mp4", 6);
    AppSession& session = newSession(false);
    const auto menus = MainMenuWiring::make(session);
    session.openArguments({clip.string()});
    bool pressed = false;
    ASSERT_TRUE(runSession([&] {
        if (!pressed && isPlaying()) {
            pressed = true;
            pressDelete(Qt::ControlModifier);
        } else if (pressed && !fs::exists(clip) && !isPlaying()) {
            session_->quit(0);
        }
    }));
    EXPECT_FALSE(fs::exists(clip));
    const fs::path trash = scratch_ / "XDG_DATA_HOME" / "Trash";
    EXPECT_TRUE(fs::exists(trash / "files" / "clip.mp4"));
    const std::string info = contentsOf(trash / "info" / "clip.mp4.trashinfo");
    EXPECT_NE(info.find("Path=" + clip.string()), std::string::npos) << info;
}

// The names the open dialog lists in its folder, once it has listed at
// least `atLeast`.
std::vector<std::string> listedNames(QFileDialog& dialog, int atLeast) {
    auto* view = dialog.findChild<QListView*>("listView");
    if (!view || !view->model()) return {};
    const QModelIndex root = view->rootIndex();
    std::vector<std::string> names;
    for (int row = 0; row < view->model()->rowCount(root); ++row)
        names.push_back(view->model()->index(row, 0, root).data().toString().toStdString());
    if (static_cast<int>(names.size()) < atLeast) return {};
    std::sort(names.begin(), names.end());
    return names;
}

// File → Open… lists every container the player plays under "Media",
// subtitles under their own choice, and a subtitle chosen while a file
// plays is added to it.
TEST_F(AppSessionTest, TheOpenDialogListsMatroskaAndWebMUnderMediaAndAddsAChosenSubtitle) {
    const fs::path clip = makeClip("playing.mp4", 30);
    const fs::path folder = scratch_ / "choose";
    fs::create_directories(folder);
    for (const char* name : {"clip.mkv", "clip.webm", "clip.MOV", "notes.txt", "clip.srt"})
        std::ofstream(folder / name) << "x";
    std::ofstream(folder / "words.srt") << "1\n00:00:00,000 --> 00:00:30,000\nHello there\n";
    AppSession& session = newSession(false);
    const auto menus = MainMenuWiring::make(session);
    session.openArguments({clip.string()});

    QFileDialog* dialog = nullptr;
    std::vector<std::string> media, subtitles;
    std::string firstChoice;
    bool asked = false, chosen = false;
    ASSERT_TRUE(runSession([&] {
        if (!asked) {
            if (!isPlaying()) return;
            asked = true;
            // From the event loop: the dialog runs a loop of its own.
            QTimer::singleShot(0, [] { ApplicationCommands::openFile(); });
            return;
        }
        if (!dialog) {
            dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            firstChoice = dialog->selectedNameFilter().toStdString();
            dialog->setDirectory(QString::fromStdString(folder.string()));
            return;
        }
        if (media.empty()) {
            media = listedNames(*dialog, 3);
            if (!media.empty()) dialog->selectNameFilter(dialog->nameFilters().at(1));
            return;
        }
        if (subtitles.empty()) {
            subtitles = listedNames(*dialog, 2);
            if (subtitles.empty()) return;
            // Typed in, as a user would.
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_TRUE(name);
            name->setText("words.srt");
            QTest::keyClick(name, Qt::Key_Return);
            chosen = true;
            return;
        }
        auto& window = static_cast<MainWindowController&>(player().currentController());
        QWidget* overlay = window.subtitleView();
        if (chosen && overlay && overlay->isVisible()) session_->quit(0);
    }));
    EXPECT_EQ(firstChoice, "Media");
    EXPECT_EQ(media, (std::vector<std::string>{"clip.MOV", "clip.mkv", "clip.webm"}));
    EXPECT_EQ(subtitles, (std::vector<std::string>{"clip.srt", "words.srt"}));
    EXPECT_TRUE(session.shell().alertsShown().empty());
}

// What the Subtitles pane stored is what each launch draws: the profile's
// settings file, written as the pane writes it (whole numbers from its
// menus and number fields), is read afresh at every launch as a new process
// reads it, and three launches in a row keep the text kept to the left at
// its margin, raised by the position, in its size and colour; the file
// keeps the values and their kinds.
TEST_F(AppSessionTest, TheSubtitlePaneSettingsHoldAtEveryLaunchFromOneProfile) {
    using platform::defaults::DefaultsFile;
    using platform::defaults::UserDefaults;
    using platform::defaults::Value;
    using Key = Preference::Key;
    const fs::path clip = makeClip("clip.mp4", 8, "320x240");
    std::ofstream(scratch_ / "clip.srt") << "1\n00:00:00,000 --> 00:00:30,000\nKept left\n";
    const fs::path settings = scratch_ / "preferences.json";
    const std::vector<std::pair<const Key*, Value>> stored = {
        {&Key::subAlignX, Value(std::int64_t{0})},
        {&Key::subMarginX, Value(std::int64_t{80})},
        {&Key::subPos, Value(std::int64_t{40})},
        {&Key::subTextSize, Value(72.0)},
        {&Key::subTextColorString, Value("1.0/0.0/0.0/1.0")},
    };
    {
        UserDefaults pane(settings);
        for (const auto& [key, value] : stored) pane.set(key->rawValue, value);
    }
    struct Drawn {
        double x = -1, gap = -1, width = -1, areaWidth = -1, areaHeight = -1, pointSize = -1;
        std::string color;
    };
    for (int launch = 1; launch <= 3; ++launch) {
        SCOPED_TRACE("launch " + std::to_string(launch));
        // A launch reads the file, registers the defaults and migrates.
        UserDefaults::replaceStandardForTesting(std::make_shared<UserDefaults>(settings));
        Preference::registerDefaults();
        LegacyMigration::shared().migrateLegacyPreferences();

        newSession(false).openArguments({clip.string()});
        Drawn drawn;
        bool paused = false;
        ASSERT_TRUE(runSession([&] {
            if (!isPlaying() && !paused) return;
            auto& window = static_cast<MainWindowController&>(player().currentController());
            QWidget* view = window.subtitleView();
            if (!view || !view->isVisible() || !view->parentWidget()) return;
            const auto* layer = view->findChild<SubtitleTextLayer*>();
            if (!layer || layer->text() != "Kept left") return;
            if (!paused) {
                // Still, with the controls faded out as while watching.
                player().playback().engine().setPaused(true);
                window.hideUI(true);
                paused = true;
                return;
            }
            if (!window.controlBar() || !window.controlBar()->controlsView()->isHidden()) return;
            const QWidget* area = view->parentWidget();
            drawn = {static_cast<double>(view->x()),
                     static_cast<double>(area->height() - 1 - view->geometry().bottom()),
                     static_cast<double>(view->width()),
                     static_cast<double>(area->width()),
                     static_cast<double>(area->height()),
                     layer->font().pointSizeF(),
                     layer->look().text.name(QColor::HexArgb).toStdString()};
            session_->quit(0);
        }));
        ASSERT_GT(drawn.areaHeight, 0) << "no cue was drawn";
        const double unit = drawn.areaHeight / 550.0;
        EXPECT_NEAR(drawn.x, 80 * unit, 2) << "kept to the left at its margin";
        EXPECT_LT(drawn.width, drawn.areaWidth / 2);
        EXPECT_NEAR(drawn.gap, drawn.areaHeight * (0.4 * 0.16) + 22 * unit, 3);
        const double pixelsPerPoint =
            QGuiApplication::primaryScreen()->logicalDotsPerInchY() / 72.0;
        EXPECT_NEAR(drawn.pointSize * pixelsPerPoint,
                    ExternalSubtitleOverlay::fontSizeFor(1, drawn.areaHeight) * 72.0 / 55.0, 0.1);
        EXPECT_EQ(drawn.color, "#ffff0000");

        // What the launch leaves in the file is what the pane stored.
        UserDefaults::replaceStandardForTesting(nullptr);
        const auto contents = DefaultsFile(settings).load();
        EXPECT_TRUE(contents.unreadable.empty());
        for (const auto& [key, value] : stored) {
            const auto found = contents.values.find(key->rawValue);
            ASSERT_NE(found, contents.values.end()) << key->rawValue;
            EXPECT_EQ(found->second, value) << key->rawValue;
        }
    }
}

// The table tests of the main menu: each row names an item (or a list
// menu and the pick among the items its refresh fills in), triggered as a
// click does (its menus refreshed as on opening, then the item), and what
// it changes where the user sees it. Rows run in order on one playing
// clip; a row waits a while for its change, so an item whose action is
// lost fails its row by name. An item that opens a dialog or window gives
// the answer a user would; a dialog without one is closed.
struct MenuSurfaceRow {
    std::string outlet;
    std::function<std::string()> observe;
    // Run at every poll while the row waits: finds the row's dialog once
    // it is up and answers it.
    std::function<void()> answer = {};
    // For a list menu: the item to pick among those it lists.
    std::function<QAction*(QMenu&)> pick = {};
};

// Picks the item of a list menu whose title holds `part`, or none.
std::function<QAction*(QMenu&)> pickTitled(std::string part) {
    return [part](QMenu& menu) -> QAction* {
        for (QAction* action : menu.actions()) {
            if (action->text().toStdString().find(part) != std::string::npos) return action;
        }
        return nullptr;
    };
}

// The file dialog in front, answered with `file` typed in as a user would.
void chooseInFileDialog(const fs::path& file) {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (!name) return;
    name->setText(QString::fromStdString(file.string()));
    QTest::keyClick(name, Qt::Key_Return);
}

// The Open URL panel, once it is up and empty, given the file's address
// and its Open button.
void openInURLPanel(const fs::path& file) {
    if (!OpenURLWindow::exists() || !OpenURLWindow::shared().isVisible()) return;
    OpenURLWindow& panel = OpenURLWindow::shared();
    if (panel.overlayView()->isVisible() || !panel.urlField()->text().isEmpty()) return;
    // Encoded: the panel drops the white space of a pasted address.
    panel.urlField()->setText(
        QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded));
    panel.openBtnAction();
}

// Whether the file of that name plays in one of the players.
std::function<std::string()> plays(const fs::path& file) {
    return [name = file.filename().string()] {
        for (PlayerCore* player : PlayerCore::playerCores()) {
            const auto& url = player->info().currentURL();
            if (url && url->lastPathComponent() == name &&
                player->info().state() == PlayerState::playing)
                return std::string("plays");
        }
        return std::string("does not play");
    };
}

class MenuSurfaceTest : public AppSessionTest {
  protected:
    // Plays `clip` and runs the rows on it, then quits from the menu; the
    // rows that changed nothing are listed in the failure.
    void runRows(AppSession& session, MenuController& menus, const fs::path& clip,
                 const std::vector<MenuSurfaceRow>& rows) {
        session.openArguments({clip.string()});
        std::size_t row = 0;
        std::string before;
        int waited = -1;
        std::vector<std::string> unchanged;
        const auto failures = [&unchanged] {
            std::string text;
            for (const std::string& outlet : unchanged) text += outlet + "; ";
            return text;
        };
        ASSERT_TRUE(runSession([&] {
            if (row == rows.size()) {
                if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
                menus.item("quit")->trigger();
                return;
            }
            const MenuSurfaceRow& current = rows[row];
            if (waited >= 0 && current.answer) {
                current.answer();
            } else if (QWidget* modal = QApplication::activeModalWidget()) {
                modal->close();
            }
            if (waited < 0) {
                if (!isPlaying() && row == 0) return;
                QAction* item = trigger(menus, current);
                if (!item) {
                    unchanged.push_back(current.outlet + " (no such item)");
                    ++row;
                    return;
                }
                before = current.observe();
                // Out of this poll, so a dialog the item runs in a loop of
                // its own leaves the polls running to answer it.
                QTimer::singleShot(0, item, &QAction::trigger);
                waited = 0;
                return;
            }
            // 250 polls; the change itself comes within a few.
            if (current.observe() != before) {
                ++row;
                waited = -1;
            } else if (++waited > 250) {
                unchanged.push_back(current.outlet + " (still " + before + ")");
                ++row;
                waited = -1;
            }
        })) << "stuck at "
            << (row < rows.size() ? rows[row].outlet : std::string("quit"))
            << "; items that changed nothing: " << failures();
        EXPECT_EQ(status_, 0);
        EXPECT_TRUE(unchanged.empty()) << "items that changed nothing: " << failures();
    }

    // The row's item, its menus refreshed as on opening.
    static QAction* trigger(MenuController& menus, const MenuSurfaceRow& row) {
        if (QMenu* list = menus.menu(row.outlet); list && row.pick) {
            for (QObject* holder : list->menuAction()->associatedObjects()) {
                if (auto* menu = qobject_cast<QMenu*>(holder)) menus.menuWillOpen(menu);
            }
            menus.menuWillOpen(list);
            return row.pick(*list);
        }
        QAction* item = menus.item(row.outlet);
        if (!item) return nullptr;
        for (QObject* holder : item->associatedObjects()) {
            if (auto* menu = qobject_cast<QMenu*>(holder)) menus.menuWillOpen(menu);
        }
        return item;
    }
};

TEST_F(MenuSurfaceTest, EveryMenuItemChangesWhatItNames) {
    const fs::path clip = makeClip("menu clip.mp4", 20, "640x360");
    const fs::path other = makeClip("other clip.mp4", 20, "640x360");
    const fs::path third = makeClip("third clip.mp4", 20, "640x360");
    const fs::path audio = scratch_ / "tone.m4a";
    ASSERT_EQ(std::system(("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                           "sine=frequency=880:sample_rate=48000:duration=20 -c:a aac '" +
                           audio.string() + "'")
                              .c_str()),
              0);
    const fs::path subtitles = scratch_ / "words.srt";
    std::ofstream(subtitles) << "1\n00:00:00,000 --> 00:00:30,000\nHello there\n";
    // The debug dump goes to the download folder, here in the profile.
    const fs::path downloads = scratch_ / "Downloads";
    fs::create_directories(downloads);
    fs::create_directories(scratch_ / "XDG_CONFIG_HOME");
    std::ofstream(scratch_ / "XDG_CONFIG_HOME" / "user-dirs.dirs")
        << "XDG_DOWNLOAD_DIR=\"" << downloads.string() << "\"\n";
    // The application's font picker, owned by this case: the picker joins
    // the window it opens over, and both end with the case.
    struct CasePicker {
        CasePicker() {
            Utility::setFontPickerProvider([this]() -> Utility::FontPicker* { return &window; });
        }
        ~CasePicker() { Utility::setFontPickerProvider(nullptr); }
        FontPickerWindowController window;
    } casePicker;
    FontPickerWindowController& picker = casePicker.window;

    AppSession& session = newSession(false);
    std::map<std::string, int> shown;
    const auto counted = [&shown](const std::string& name) {
        return [&shown, name] { return std::make_unique<CountedWindow>(shown[name]); };
    };
    session.windows.about = counted("about");
    session.windows.settings = counted("settings");
    session.windows.privacyCenter = counted("privacy");
    session.windows.history = counted("history");
    const auto menus = MainMenuWiring::make(session);
    const auto shownTimes = [&shown](const char* name) {
        return [&shown, name] { return std::to_string(shown[name]); };
    };
    const auto state = [] { return std::string(name(player().info().state())); };
    const auto position = [] {
        const auto& at = player().info().videoPosition;
        return at ? std::to_string(at->second) : std::string("none");
    };
    const auto window = [] {
        return &static_cast<MainWindowController&>(player().currentController());
    };
    const auto windowSize = [window] {
        const QSize size = window()->widget()->size();
        return std::to_string(size.width()) + "x" + std::to_string(size.height());
    };
    const auto number = [](double value) { return std::to_string(value); };
    const auto info = [] { return &player().info(); };
    const auto property = [](const char* key) {
        return [key] { return player().playback().getString(key).value_or("none"); };
    };
    const auto subScale = [] { return std::to_string(player().playback().getDouble("sub-scale")); };
    const auto sideBar = [window] {
        MainWindowController* shown = window();
        if (shown->sideBarStatus() != MainWindowController::SideBarViewType::settings)
            return std::string("hidden");
        return std::to_string(static_cast<int>(shown->quickSettingView()->currentTab()));
    };
    const auto trackCount = [](PlaybackTrack::TrackType type) {
        return [type] { return std::to_string(player().info().trackList(type).size()); };
    };
    const auto trackTitles = [](PlaybackTrack::TrackType type) {
        return [type] {
            std::string titles;
            for (const auto& track : player().info().trackList(type))
                titles += track.readableTitle() + ";";
            return titles;
        };
    };
    std::vector<std::string> jumpPrompts;
    const auto jumpAnswer = [&jumpPrompts] {
        auto* prompt = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!prompt) return;
        jumpPrompts.push_back(prompt->textValue().toStdString());
        prompt->setTextValue("0:07");
        prompt->accept();
    };
    std::vector<std::string> dumped;
    const std::vector<MenuSurfaceRow> rows = {
        {"pause", state},
        {"forward", position},
        {"jumpToBegin", position},
        {"jumpTo",
         [] {
             return std::string(player().info().videoPosition &&
                                        std::abs(player().info().videoPosition->second - 7) < 0.5
                                    ? "at 0:07"
                                    : "elsewhere");
         },
         jumpAnswer},
        {"forward", position},
        {"backward", position},
        {"nextFrame", position},
        {"previousFrame", position},
        {"pause", state},
        {"speedUp", [&] { return number(info()->playSpeed); }},
        {"speedReset", [&] { return number(info()->playSpeed); }},
        {"speedUpSlightly", [&] { return number(info()->playSpeed); }},
        {"speedDown", [&] { return number(info()->playSpeed); }},
        {"speedDownSlightly", [&] { return number(info()->playSpeed); }},
        {"abLoop", [&] { return number(static_cast<int>(info()->abLoopStatus)); }},
        {"fileLoop", property("loop-file")},
        {"halfSize", windowSize},
        {"doubleSize", windowSize},
        {"normalSize", windowSize},
        {"biggerSize", windowSize},
        {"smallerSize", windowSize},
        {"fitToScreen", windowSize},
        {"quickSettingsVideo", sideBar},
        {"quickSettingsAudio", sideBar},
        {"quickSettingsSub", sideBar},
        {"quickSettingsSub", sideBar},
        {"alwaysOnTop", [&] { return number(window()->isOntop()); }},
        {"fullScreen", [&] { return number(window()->isFullScreen()); }},
        {"fullScreen", [&] { return number(window()->isFullScreen()); }},
        {"decreaseVolume", [&] { return number(info()->volume); }},
        {"increaseVolumeSlightly", [&] { return number(info()->volume); }},
        {"decreaseVolumeSlightly", [&] { return number(info()->volume); }},
        {"increaseVolume", [&] { return number(info()->volume); }},
        {"mute", [&] { return number(info()->isMuted); }},
        // The tone is mono: the listed track is the file's.
        {"loadExternalAudio", trackTitles(PlaybackTrack::TrackType::audio),
         [audio] { chooseInFileDialog(audio); }},
        {"increaseAudioDelay", [&] { return number(info()->audioDelay); }},
        {"decreaseAudioDelaySlightly", [&] { return number(info()->audioDelay); }},
        {"increaseAudioDelaySlightly", [&] { return number(info()->audioDelay); }},
        {"decreaseAudioDelay", [&] { return number(info()->audioDelay); }},
        {"increaseAudioDelay", [&] { return number(info()->audioDelay); }},
        {"resetAudioDelay", [&] { return number(info()->audioDelay); }},
        {"hideSubtitles", [&] { return number(info()->isSubVisible); }},
        {"hideSecondSubtitles", [&] { return number(info()->isSecondSubVisible); }},
        {"increaseTextSize", subScale},
        {"decreaseTextSize", subScale},
        {"increaseTextSize", subScale},
        {"resetTextSize", subScale},
        {"increaseSubDelay", [&] { return number(info()->subDelay); }},
        {"decreaseSubDelaySlightly", [&] { return number(info()->subDelay); }},
        {"increaseSubDelaySlightly", [&] { return number(info()->subDelay); }},
        {"decreaseSubDelay", [&] { return number(info()->subDelay); }},
        {"increaseSubDelay", [&] { return number(info()->subDelay); }},
        {"resetSubDelay", [&] { return number(info()->subDelay); }},
        {"toggleLiveCaptionsMenuItem",
         [] {
             return std::to_string(Preference::boolValue(Preference::Key::liveCaptionsEnabled));
         }},
        {"incognitoMode",
         [] { return std::to_string(Preference::boolValue(Preference::Key::incognitoMode)); }},
        {"loadExternalSub", trackCount(PlaybackTrack::TrackType::sub),
         [subtitles] { chooseInFileDialog(subtitles); }},
        {"subFont", property("sub-font"),
         [&picker] {
             if (!picker.isVisible()) return;
             picker.otherField().setText("Menu Test Sans");
             picker.okBtnPressed();
         }},
        {"about", shownTimes("about")},
        {"preferences", shownTimes("settings")},
        {"privacyCenter", shownTimes("privacy")},
        {"history", shownTimes("history")},
        {"debugDump",
         [downloads] {
             std::size_t files = 0;
             for (const auto& entry : fs::directory_iterator(downloads)) {
                 if (entry.path().filename().string().starts_with("mirl-debug-dump-") &&
                     fs::file_size(entry.path()) > 0)
                     ++files;
             }
             return std::to_string(files);
         },
         [&dumped] {
             auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
             if (!box) return;
             dumped.push_back(box->text().toStdString() + " " +
                              box->informativeText().toStdString());
             box->accept();
         }},
        {"newWindow", [] { return std::to_string(PlayerCore::playerCores().size()); }},
        {"stop", state},
        {"open", plays(other), [other] { chooseInFileDialog(other); }},
        {"openURL", plays(third), [third] { openInURLPanel(third); }},
        // The protected copy verified, the original is removed.
        {"protectCurrentMedia",
         [third] {
             fs::path sealed = third;
             sealed += ".mirl";
             return std::string(fs::exists(sealed) && !fs::exists(third) ? "sealed" : "plain");
         },
         [] {
             for (QWidget* widget : QApplication::topLevelWidgets()) {
                 auto* panel = qobject_cast<QFileDialog*>(widget);
                 if (!panel || panel->objectName() != "encryptPanel" || !panel->isVisible())
                     continue;
                 for (const char* field : {"password", "confirmation"})
                     panel->findChild<QLineEdit*>(field)->setText(
                         QString::fromStdString(testing::password));
                 static_cast<QDialog*>(panel)->accept();
             }
         }},
    };
    runRows(session, *menus, clip, rows);
    // The prompt starts at the position, the beginning.
    EXPECT_EQ(jumpPrompts, std::vector<std::string>{"00:00.000"});
    ASSERT_EQ(dumped.size(), 1u);
    EXPECT_NE(dumped.front().find("Dumped debug info to " + downloads.string()), std::string::npos)
        << dumped.front();
}

// The list menus, filled from the player's state as they open, and the
// items that cycle through their tracks, on a clip of two audio and two
// subtitle tracks; the last rows open with the alternative items,
// which with "alwaysOpenInNewWindow" (the default) use the window in front.
TEST_F(MenuSurfaceTest, EveryListMenuItemChangesWhatItNames) {
    const fs::path clip = scratch_ / "tracks.mkv";
    std::ofstream(scratch_ / "first.srt") << "1\n00:00:00,000 --> 00:01:00,000\nFirst\n";
    std::ofstream(scratch_ / "second.srt") << "1\n00:00:00,000 --> 00:01:00,000\nSecond\n";
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
        "testsrc2=size=320x240:rate=25:duration=30 -f lavfi -i "
        "sine=frequency=440:sample_rate=48000:duration=30 -f lavfi -i "
        "sine=frequency=880:sample_rate=48000:duration=30 -i '" +
        (scratch_ / "first.srt").string() + "' -i '" + (scratch_ / "second.srt").string() +
        "' -map 0:v -map 1:a -map 2:a -map 3:s -map 4:s -c:v libx264 -preset veryfast "
        "-pix_fmt yuv420p -c:a aac -ac 2 -c:s srt -metadata:s:a:0 title=Low "
        "-metadata:s:a:1 title=High -metadata:s:s:0 title=Alpha -metadata:s:s:1 title=Beta '" +
        clip.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const fs::path recent = makeClip("recent clip.mp4", 20);
    const fs::path alternative = makeClip("new window clip.mp4", 20);
    const fs::path addressed = makeClip("addressed clip.mp4", 20);

    AppSession& session = newSession(false);
    const auto menus = MainMenuWiring::make(session);
    // Files are noted outside privacy mode only, as the open dialog notes them.
    session.setPrivacyMode(false);
    session.recentDocuments().noteNewRecentDocumentURL(
        QUrl::fromLocalFile(QString::fromStdString(recent.string()))
            .toString(QUrl::FullyEncoded)
            .toStdString());
    using Type = PlaybackTrack::TrackType;
    const auto selected = [](Type type) {
        return [type] {
            const auto id = player().info().trackId(type);
            return id ? std::to_string(*id) : std::string("none");
        };
    };
    const auto info = [] { return &player().info(); };
    const std::vector<MenuSurfaceRow> rows = {
        {"cycleAudioTracks", selected(Type::audio)},
        {"cycleSubtitles", selected(Type::sub)},
        {"audioTrackMenu", selected(Type::audio), {}, pickTitled("Low")},
        {"audioTrackMenu", selected(Type::audio), {}, pickTitled("High")},
        {"subTrackMenu", selected(Type::sub), {}, pickTitled("Alpha")},
        {"subTrackMenu", selected(Type::sub), {}, pickTitled("Beta")},
        {"secondSubTrackMenu", selected(Type::secondSub), {}, pickTitled("Alpha")},
        {"aspectMenu", [info] { return info()->unsureAspect; }, {}, pickTitled("4:3")},
        {"encodingMenu",
         [info] { return info()->subEncoding.value_or("none"); },
         {},
         pickTitled("(ISO-8859-6)")},
        {"recentMenu", plays(recent), {}, pickTitled("recent clip.mp4")},
        {"recentMenu",
         [&session] {
             return std::to_string(session.recentDocuments().recentDocumentURLs().size());
         },
         {},
         pickTitled("Clear Menu")},
        {"openAlternative", plays(alternative), [alternative] { chooseInFileDialog(alternative); }},
        {"openURLAlternative", plays(addressed), [addressed] { openInURLPanel(addressed); }},
    };
    runRows(session, *menus, clip, rows);
}

// The device menu lists the sound server's outputs; a pick moves the
// playing sound to that output, and back.
TEST_F(MenuSurfaceTest, TheAudioDeviceMenuMovesTheSoundToThePickedOutput) {
    using platform::media::testing::SoundServer;
    MIRL_REQUIRE_TOOL(SoundServer::isInstalled(), "pulseaudio is not installed");
    SoundServer server;
    ASSERT_TRUE(server.start());
    server.setDefaultSink("first");
    const fs::path clip = makeClip("device clip.mp4", 20);
    AppSession& session = newSession(false);
    const auto menus = MainMenuWiring::make(session);
    const auto playingOn = [&server] {
        std::string sinks;
        for (const auto& [sink, streams] : server.streamsBySink())
            if (streams > 0) sinks += sink + ";";
        return sinks;
    };
    runRows(session, *menus, clip,
            {
                {"audioDeviceMenu", playingOn, {}, pickTitled("Second")},
                {"audioDeviceMenu", playingOn, {}, pickTitled("First")},
            });
    // The players end while their sound server still runs.
    session_.reset();
    PlayerCore::resetForTesting();
}

}  // namespace
}  // namespace mirl
