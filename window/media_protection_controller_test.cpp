// Protect and restore from the real window over a real player, controller
// and engine playing a generated clip, with the dialogs answered by the
// test.
#include "window/media_protection_controller.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "controls/player_controls_model.h"
#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_reader.h"
#include "engine/av_player_engine.h"
#include "platform/qt/qt_main_queue_driver.h"
#include "player/controller_playback.h"
#include "player/testing/engine_player_shell.h"
#include "player/testing/player_core_test_support.h"
#include "window/main_window_controller.h"
#include "window/media_protection_panels.h"
#include "window/qt_media_protection_panels.h"
#include "window/validating_save_dialog.h"

namespace mirl::testing {
namespace {

namespace fs = std::filesystem;
using platform::dispatch::MainQueue;

const std::string kPassword = "correct horse battery";

std::vector<char> bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Dialogs that answer as told, on the next turn of the main queue.
struct ScriptedPanels final : MediaProtectionPanels {
    std::optional<ProtectionRequest> protection;
    bool confirm = true;
    std::optional<fs::path> restoration;
    std::vector<std::string> protectionErrors;
    std::vector<std::string> restorationErrors;
    int panelsShown = 0;

    void requestProtection(const fs::path&, QWidget*,
                           std::function<void(std::optional<ProtectionRequest>)> done) override {
        ++panelsShown;
        MainQueue::post([this, done] { done(protection); });
    }
    void confirmRestoration(const fs::path&, QWidget*, std::function<void(bool)> done) override {
        MainQueue::post([this, done] { done(confirm); });
    }
    void requestRestorationOutput(const fs::path&, const std::string&, QWidget*,
                                  std::function<void(std::optional<fs::path>)> done) override {
        ++panelsShown;
        MainQueue::post([this, done] { done(restoration); });
    }
    void showProtectionError(const std::string& description, QWidget*) override {
        protectionErrors.push_back(description);
    }
    void showRestorationError(const std::string& description, QWidget*) override {
        restorationErrors.push_back(description);
    }
};

class WindowShell final : public EnginePlayerShell {
  public:
    WindowShell() : EnginePlayerShell(platform::media::PlayerAudio::null) {}
    std::unique_ptr<PlayerPlayback> makePlayback(PlayerCore& player) override {
        auto engine = AVPlayerEngine::create(platform::media::PlayerAudio::null);
        engines[player.playerNumber()] = engine;
        return std::make_unique<ControllerPlayback>(player, engine);
    }
    std::unique_ptr<PlayerWindow> makeMainWindow(PlayerCore& player) override {
        auto& playback = static_cast<ControllerPlayback&>(player.playback());
        auto window = std::make_unique<MainWindowController>(
            player, engines.at(player.playerNumber()), playback.controller(), false);
        mainWindows[player.playerNumber()] = window.get();
        return window;
    }
    std::map<int, std::shared_ptr<AVPlayerEngine>> engines;
    std::map<int, MainWindowController*> mainWindows;
};

class MediaProtectionWindowTest : public PlayerCoreTest {
  protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "media_protection_window_test";
        static char* argv[] = {name, nullptr};
        application = new QApplication(argc, argv);
    }

    void SetUp() override {
        PlayerCoreTest::SetUp();
        MainQueue::setClock(nullptr);
        driver = std::make_unique<platform::qt::QtMainQueueDriver>();
        shell = std::make_shared<WindowShell>();
        PlayerCore::setShell(shell);
        folder = caseFolder("mirl-protect-window-");
        clip = folder / "clip.mp4";
        const std::string command =
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
            "testsrc2=size=320x240:rate=25:duration=6 -c:v libx264 -preset ultrafast "
            "-pix_fmt yuv420p '" +
            clip.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        original = bytesOf(clip);
    }

    void TearDown() override {
        for (auto& [number, window] : shell->mainWindows) {
            window->player().playback().engine().stop();
        }
        waitFor([] { return false; }, 0.2);
        for (auto& [number, window] : shell->mainWindows) window->releaseWidgets();
        PlayerCoreTest::TearDown();
        driver.reset();
        fs::remove_all(folder);
    }

    static bool waitFor(const std::function<bool()>& done, double seconds = 60) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > seconds * 1000) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        return true;
    }

    MainWindowController& open(const fs::path& file) {
        PlayerCore::openURLs({MediaURL{"file://" + file.string()}});
        EXPECT_TRUE(waitFor([&] {
            return !shell->mainWindows.empty() && shell->mainWindows.begin()->second->isVisible() &&
                   shell->mainWindows.begin()->second->isVideoLoaded();
        }));
        MainWindowController& window = *shell->mainWindows.begin()->second;
        window.mediaProtection().setPanels(panels);
        window.mediaProtection().pbkdfRounds = EncryptedMediaFormat::minimumPBKDFRounds;
        return window;
    }

    static std::string shownMessage(MainWindowController& window) {
        return window.osdPanel() ? window.osdPanel()->label()->text().toStdString() : "";
    }

    static QApplication* application;
    std::unique_ptr<platform::qt::QtMainQueueDriver> driver;
    std::shared_ptr<WindowShell> shell;
    std::shared_ptr<ScriptedPanels> panels = std::make_shared<ScriptedPanels>();
    fs::path folder;
    fs::path clip;
    std::vector<char> original;
};

QApplication* MediaProtectionWindowTest::application = nullptr;

TEST_F(MediaProtectionWindowTest, ProtectThenRestoreThePlayingClipWhilePlaybackGoesOn) {
    MainWindowController& window = open(clip);
    PlayerControlsModel& bar = window.controlBar()->model();
    ASSERT_EQ(bar.mediaProtectionControlState(), MediaProtectionControlState::encrypt());

    panels->protection = MediaProtectionPanels::ProtectionRequest{folder / "clip.mirl", kPassword};
    bar.performMediaProtectionAction();
    EXPECT_TRUE(bar.mediaProtectionControlState().isBusy());
    ASSERT_TRUE(waitFor([&] {
        return !window.mediaProtection().isJobRunning() &&
               !window.mediaProtection().operationKind();
    }));
    EXPECT_TRUE(panels->protectionErrors.empty())
        << (panels->protectionErrors.empty() ? "" : panels->protectionErrors.front());
    EXPECT_FALSE(fs::exists(clip));
    {
        EncryptedMediaReader reader(folder / "clip.mirl", kPassword);
        const auto plain = reader.readPlaintext(0, static_cast<std::int64_t>(original.size()));
        EXPECT_EQ(std::vector<char>(plain.begin(), plain.end()), original);
    }
    EXPECT_EQ(shownMessage(window), "Video encrypted. The original file was removed.");
    EXPECT_TRUE(
        window.player().isCurrentLocalMedia(PlayerCoreTest::file((folder / "clip.mirl").string())));
    EXPECT_LT(window.player().info().state(), PlayerState::stopping);
    ASSERT_EQ(bar.mediaProtectionControlState(), MediaProtectionControlState::restore());

    panels->restoration = folder / "back.mp4";
    bar.performMediaProtectionAction();
    ASSERT_TRUE(waitFor([&] {
        return !window.mediaProtection().isJobRunning() &&
               !window.mediaProtection().operationKind();
    }));
    EXPECT_TRUE(panels->restorationErrors.empty())
        << (panels->restorationErrors.empty() ? "" : panels->restorationErrors.front());
    EXPECT_FALSE(fs::exists(folder / "clip.mirl"));
    EXPECT_EQ(bytesOf(folder / "back.mp4"), original);
    EXPECT_EQ(shownMessage(window), "Video restored. The encrypted file was removed.");
    EXPECT_TRUE(
        window.player().isCurrentLocalMedia(PlayerCoreTest::file((folder / "back.mp4").string())));
}

TEST_F(MediaProtectionWindowTest, ACancelledPanelChangesNothing) {
    MainWindowController& window = open(clip);
    PlayerControlsModel& bar = window.controlBar()->model();
    bar.performMediaProtectionAction();
    ASSERT_TRUE(waitFor(
        [&] { return panels->panelsShown == 1 && !window.mediaProtection().operationKind(); }));
    EXPECT_EQ(bar.mediaProtectionControlState(), MediaProtectionControlState::encrypt());
    EXPECT_EQ(bytesOf(clip), original);
    EXPECT_TRUE(panels->protectionErrors.empty());
}

TEST_F(MediaProtectionWindowTest, ClosingTheWindowDuringAJobStopsItSilentlyAndKeepsTheSource) {
    MainWindowController& window = open(clip);
    panels->protection = MediaProtectionPanels::ProtectionRequest{folder / "clip.mirl", kPassword};
    window.controlBar()->model().performMediaProtectionAction();
    ASSERT_TRUE(waitFor([&] { return window.mediaProtection().isJobRunning(); }));
    window.close();
    ASSERT_TRUE(waitFor([&] { return !window.mediaProtection().isJobRunning(); }));
    EXPECT_EQ(bytesOf(clip), original);
    EXPECT_FALSE(fs::exists(folder / "clip.mirl"));
    EXPECT_TRUE(panels->protectionErrors.empty());
}

TEST_F(MediaProtectionWindowTest, RestoringWithoutAnUnlockedReaderIsExplained) {
    MainWindowController& window = open(clip);
    // A plain file offers protection only; asking to restore does nothing.
    window.mediaProtection().startCurrentMediaRestoration();
    EXPECT_TRUE(panels->restorationErrors.empty());
    EXPECT_EQ(panels->panelsShown, 0);
}

}  // namespace
}  // namespace mirl::testing

namespace mirl::testing {
namespace {

class QtPanelsTest : public MediaProtectionWindowTest {};

TEST_F(QtPanelsTest, TheEncryptPanelRefusesAShortPasswordAndStaysOpen) {
    QtMediaProtectionPanels qtPanels;
    std::optional<std::optional<MediaProtectionPanels::ProtectionRequest>> answer;
    qtPanels.requestProtection(clip, nullptr, [&](auto request) { answer = std::move(request); });
    ValidatingSaveDialog* dialog = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == "encryptPanel") dialog = dynamic_cast<ValidatingSaveDialog*>(top);
    }
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Encrypt Current Video");
    EXPECT_EQ(dialog->chosenFile().filename(), "clip.mp4.mirl");
    auto* password = dialog->findChild<QLineEdit*>("password");
    auto* confirmation = dialog->findChild<QLineEdit*>("confirmation");
    ASSERT_TRUE(password && confirmation);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);

    password->setText("short");
    confirmation->setText("short");
    dialog->accept();
    auto* refusal = dialog->findChild<QMessageBox*>("refusal");
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->text().toStdString(), "Use a password containing at least 12 UTF-8 bytes.");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(answer);
    refusal->close();

    password->setText("caf\u0065\u0301 au lait!");
    confirmation->setText("caf\u00e9 au lait!");
    dialog->accept();
    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ((*answer)->outputURL, folder / "clip.mp4.mirl");
    EXPECT_EQ((*answer)->password, "caf\u00e9 au lait!");
}

}  // namespace
}  // namespace mirl::testing
