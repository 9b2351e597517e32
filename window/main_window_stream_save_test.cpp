// Saving the playing stream from the window's control bar, over a real
// player playing from a web site on 127.0.0.1; the save panel is answered
// by the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <filesystem>

#include "controls/player_controls_model.h"
#include "network-media/testing/handoff_test_site.h"
#include "network-media/testing/handoff_test_streams.h"
#include "platform/media/testing/test_media.h"
#include "platform/qt/qt_main_queue_driver.h"
#include "player/testing/player_core_test_support.h"
#include "window/main_window_controller.h"
#include "window/testing/window_test_shell.h"

namespace mirl::testing {
namespace {

namespace fs = std::filesystem;
using platform::dispatch::MainQueue;

struct PanelRequest {
    std::string suggestedName;
    bool allowEncryption = false;
};

class StreamSaveTest : public PlayerCoreTest {
  protected:
    static void SetUpTestSuite() {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "window_stream_save_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }

    void SetUp() override {
        PlayerCoreTest::SetUp();
        MainQueue::setClock(nullptr);
        driver = std::make_unique<platform::qt::QtMainQueueDriver>();
        shell = std::make_shared<WindowTestShell>();
        PlayerCore::setShell(shell);
        scratch =
            fs::path(MIRL_BINARY_DIR) / "window-stream-save-test" / std::to_string(::getpid());
        fs::remove_all(scratch);
        fs::create_directories(scratch);
    }

    void TearDown() override {
        shell->releaseWindows();
        PlayerCoreTest::TearDown();
        driver.reset();
        // Saved copies of the clips: on a disk that parallel suites share.
        std::error_code ignored;
        fs::remove_all(scratch, ignored);
    }

    static bool waitFor(const std::function<bool()>& done, double seconds = 60) {
        return WindowTestShell::processEventsUntil(done, seconds);
    }

    MainWindowController& open(const std::string& url) {
        PlayerCore::openURLs({MediaURL{url}});
        EXPECT_TRUE(waitFor([&] {
            return shell->latestWindow() && shell->latestWindow()->isVisible() &&
                   shell->latestWindow()->controlBar() &&
                   model().saveState() == StreamSaveState::ready();
        })) << url;
        MainWindowController& window = *shell->latestWindow();
        // The test answers the panel: into the scratch folder, plain.
        window.saveStreamPanel = [this](const std::string& name, bool allowEncryption, QWidget*,
                                        SaveStreamPanel::Completion done) {
            requests.push_back({name, allowEncryption});
            if (answer) {
                done(answer);
            } else {
                done(SaveStreamDestination{scratch / name, std::nullopt});
            }
        };
        return window;
    }

    PlayerControlsModel& model() { return shell->latestWindow()->controlBar()->model(); }

    bool showsMessage(const std::string& text) {
        return waitFor([&] {
            return shell->latestWindow()->osdPanel()->label()->text().toStdString() == text;
        });
    }

    std::unique_ptr<platform::qt::QtMainQueueDriver> driver;
    std::shared_ptr<WindowTestShell> shell;
    fs::path scratch;
    std::vector<PanelRequest> requests;
    std::optional<SaveStreamDestination> answer;
};

class ProgressiveSaveTest : public StreamSaveTest {
  protected:
    fs::path clips = fs::path(platform::media::testing::testMediaPath("long.mp4")).parent_path();
    HandoffTestSite site{clips};
};

TEST_F(ProgressiveSaveTest, SavesThePlayingStreamWithThePlayersHeadersAndSaysWhere) {
    MainWindowController& window = open(site.url("/long.mp4"));
    shell->latestEngine()->setReferrer("https://page.example/watch");
    shell->latestEngine()->setUserAgent("TestAgent/1.0");
    EXPECT_EQ(window.playbackRequestHeaders().at("Referer"), "https://page.example/watch");
    site.requireHeaders({"Referer", "User-Agent"});

    model().performSaveAction();
    ASSERT_TRUE(showsMessage("Saved to long.mp4"));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].suggestedName, "long.mp4");
    // The server names the length, so the encrypted container is offered.
    EXPECT_TRUE(requests[0].allowEncryption);
    EXPECT_EQ(readFile(scratch / "long.mp4"), readFile(clips / "long.mp4"));
    EXPECT_EQ(model().saveState(), StreamSaveState::ready());
    EXPECT_FALSE(window.streamDownload());
    for (const auto& request : site.log()) {
        if (request.header("User-Agent") != "TestAgent/1.0") continue;
        EXPECT_EQ(request.header("Referer"), "https://page.example/watch") << request.path;
    }
}

// With no agent of its own set, a stream plays with the media layer's; the
// save presents itself the same way to the server.
TEST_F(ProgressiveSaveTest, ASaveOfADirectStreamSendsThePlayersUserAgent) {
    open(site.url("/long.mp4"));
    const auto playback = site.log();
    ASSERT_FALSE(playback.empty());
    const std::string agent = playback.front().header("User-Agent");
    ASSERT_FALSE(agent.empty());
    model().performSaveAction();
    ASSERT_TRUE(showsMessage("Saved to long.mp4"));
    const auto all = site.log();
    ASSERT_GT(all.size(), playback.size());
    for (const auto& request : all) EXPECT_EQ(request.header("User-Agent"), agent);
}

// A stream opened with a user name and password in its address plays with
// that login; the save, its length probe included, logs in the same way, in
// whichever scheme the server asks for.
TEST_F(ProgressiveSaveTest, AStreamBehindALoginIsSavedWithThatLogin) {
    for (const auto scheme :
         {HandoffTestSite::LoginScheme::basic, HandoffTestSite::LoginScheme::digest}) {
        const bool basic = scheme == HandoffTestSite::LoginScheme::basic;
        SCOPED_TRACE(basic ? "basic" : "digest");
        HandoffTestSite guarded{clips};
        guarded.requireLogin(scheme, "alice", "pw:1@x");
        const std::string name = basic ? "long.mp4" : "basic.mp4";
        open("http://alice:pw%3A1%40x@" + guarded.authority() + "/" + name);
        const std::size_t playbackRequests = guarded.log().size();
        model().performSaveAction();
        ASSERT_TRUE(showsMessage("Saved to " + name));
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_TRUE(requests.back().allowEncryption);
        EXPECT_EQ(readFile(scratch / name), readFile(clips / name));
        const auto log = guarded.log();
        ASSERT_GT(log.size(), playbackRequests + 1);
        // Each of the save's requests that got through carried the login;
        // the only ones without were answered with the challenge.
        std::size_t withLogin = 0;
        for (std::size_t i = playbackRequests; i < log.size(); ++i) {
            const std::string login = log[i].header("Authorization");
            if (login.empty()) continue;
            ++withLogin;
            EXPECT_TRUE(login.starts_with(basic ? "Basic " : "Digest ")) << login;
        }
        EXPECT_GE(withLogin, 2u);  // the length probe and the download
        shell->latestWindow()->player().playback().engine().stop();
        requests.clear();
    }
}

// The encrypted container needs the stream's length before its first
// byte. The window offers it exactly where mirl-probe can save into it: a
// server that names the length gets both, one that refuses the question
// neither, though its answer to the download names the length after all.
TEST_F(ProgressiveSaveTest, TheWindowOffersEncryptionWhereTheProbeCanEncrypt) {
    for (const bool refuseHead : {false, true}) {
        SCOPED_TRACE(refuseHead ? "HEAD refused" : "length named");
        HandoffTestSite server{clips};
        if (refuseHead) server.refuseHead();
        const std::string url = server.url("/basic.mp4");
        open(url);
        model().performSaveAction();
        ASSERT_TRUE(showsMessage("Saved to basic.mp4"));
        ASSERT_EQ(requests.size(), 1u);
        const bool windowOffers = requests[0].allowEncryption;
        EXPECT_EQ(windowOffers, !refuseHead);

        const fs::path container = scratch / "probe.mp4.mirl";
        QProcess probe;
        probe.start(MIRL_BINARY_DIR "/bin/mirl-probe",
                    {"save", QString::fromStdString(url), "-o",
                     QString::fromStdString(container.string()), "--encrypt", "--password-stdin"});
        ASSERT_TRUE(probe.waitForStarted());
        probe.write("correct horse battery\n");
        probe.closeWriteChannel();
        ASSERT_TRUE(probe.waitForFinished(120000));
        const std::string err = probe.readAllStandardError().toStdString();
        EXPECT_EQ(probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0, windowOffers)
            << err;
        EXPECT_EQ(fs::exists(container), windowOffers) << err;
        EXPECT_EQ(err.find("cannot be encrypted") != std::string::npos, !windowOffers) << err;

        shell->latestWindow()->player().playback().engine().stop();
        requests.clear();
        fs::remove(container);
        fs::remove(scratch / "basic.mp4");
    }
}

// Any program on the desktop can read a window's title: a token in the
// stream's query must not be in it, nor in the bar or the start message.
TEST_F(ProgressiveSaveTest, AStreamShowsItsNameWithoutTheQuery) {
    MainWindowController& window = open(site.url("/long.mp4?token=TOPSECRET123&x=1"));
    EXPECT_EQ(window.widget()->windowTitle().toStdString(), "long.mp4");
    EXPECT_EQ(model().title(), "long.mp4");
    const std::string message = window.osdPanel()->label()->text().toStdString();
    EXPECT_EQ(message.find("TOPSECRET123"), std::string::npos) << message;
    model().performSaveAction();
    ASSERT_TRUE(showsMessage("Saved to long.mp4"));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].suggestedName, "long.mp4");
}

TEST_F(ProgressiveSaveTest, ASecondPressCancelsTheSaveAndLeavesNoFile) {
    MainWindowController& window = open(site.url("/long.mp4"));
    site.setDelay(std::chrono::milliseconds(1500));
    model().performSaveAction();
    ASSERT_TRUE(waitFor([&] { return window.streamDownload() != nullptr; }));
    EXPECT_EQ(model().saveState().kind(), StreamSaveState::Kind::saving);
    model().performSaveAction();
    ASSERT_TRUE(showsMessage("Save cancelled"));
    EXPECT_FALSE(fs::exists(scratch / "long.mp4"));
    EXPECT_EQ(model().saveState(), StreamSaveState::ready());
}

// The user may have been away while the save ran: why it failed stays on
// the window, in an alert over it, until it is answered.
TEST_F(ProgressiveSaveTest, AServerRefusalIsExplainedUntilAnsweredAndLeavesNoFile) {
    MainWindowController& window = open(site.url("/long.mp4"));
    site.requireHeaders({"X-Never-Sent"});
    model().performSaveAction();
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(waitFor([&] {
        alert = window.widget()->findChild<QMessageBox*>();
        return alert && alert->isVisible();
    }));
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    EXPECT_EQ(alert->informativeText().toStdString(),
              "The video could not be saved.\n\nThe server answered with status 403.");
    // Still there once the on-screen messages have gone.
    window.hideOSD();
    ASSERT_TRUE(waitFor([&] { return window.osdAnimationState() == UIAnimationState::hidden; }));
    EXPECT_TRUE(alert->isVisible());
    ASSERT_EQ(alert->buttons().size(), 1);
    alert->buttons().front()->click();
    EXPECT_TRUE(waitFor([&] { return !window.widget()->findChild<QMessageBox*>(); }));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].allowEncryption);
    EXPECT_FALSE(fs::exists(scratch / "long.mp4"));
}

TEST_F(ProgressiveSaveTest, CancellingThePanelSavesNothingAndSaysNothing) {
    MainWindowController& window = open(site.url("/long.mp4"));
    window.saveStreamPanel = [](const std::string&, bool, QWidget*,
                                SaveStreamPanel::Completion done) { done(std::nullopt); };
    const auto before = window.osdPanel()->label()->text();
    model().performSaveAction();
    waitFor([] { return false; }, 1);
    EXPECT_FALSE(window.streamDownload());
    EXPECT_EQ(window.osdPanel()->label()->text(), before);
    EXPECT_EQ(model().saveState(), StreamSaveState::ready());
}

class HLSSaveTest : public StreamSaveTest {
  protected:
    fs::path root = handoffTestStreams(MIRL_BINARY_DIR);
    HandoffTestSite site{root};
};

TEST_F(HLSSaveTest, SavesAnEncryptedPlaylistIntoTheContainerWithThePlansExtension) {
    open(site.url("/master.m3u8"));
    answer = SaveStreamDestination{scratch / "saved.ts.mirl", std::string("correct horse battery")};
    model().performSaveAction();
    ASSERT_TRUE(showsMessage("Saved to saved.ts.mirl"));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].suggestedName, "video.ts");
    EXPECT_TRUE(requests[0].allowEncryption);
    EXPECT_GT(fs::file_size(scratch / "saved.ts.mirl"), 0u);
}

}  // namespace
}  // namespace mirl::testing
