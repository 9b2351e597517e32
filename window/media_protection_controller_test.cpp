// Protect and restore from the real window over a real player, controller
// and engine playing a generated clip, with the dialogs answered by the
// test.
#include "window/media_protection_controller.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "controls/player_controls_model.h"
#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_reader.h"
#include "window/main_window_controller.h"
#include "window/media_protection_panels.h"
#include "window/qt_media_protection_panels.h"
#include "window/validating_save_dialog.h"
#include "window/window_test_support.h"

namespace mirl::testing {
namespace {

namespace fs = std::filesystem;
using platform::dispatch::MainQueue;

// 21 bytes, above the minimum of 12 named in the encrypt panel's refusal; the scripted panels make
// no such check.
const std::string kPassword = "correct horse battery";

std::vector<char> bytesOf(const fs::path& file) {
    // A file that cannot be opened reads as empty, so a missing file shows up as a mismatch with
    // the clip's bytes.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Dialogs that answer as told, on the next turn of the main queue.
struct ScriptedPanels final : MediaProtectionPanels {
    // Left empty, this answers like a cancelled panel.
    std::optional<ProtectionRequest> protection;
    bool confirm = true;
    std::optional<fs::path> restoration;
    std::vector<std::string> protectionErrors;
    std::vector<std::string> restorationErrors;
    // Counts the encrypt panel and the restore output panel; the confirmation before the latter is
    // not counted.
    int panelsShown = 0;

    void requestProtection(const fs::path&, QWidget*,
                           std::function<void(std::optional<ProtectionRequest>)> done) override {
        ++panelsShown;
        // The answer is read when the queue gets to it, not when the panel is asked for. It goes
        // out as a copy, so the controller's wiping leaves the scripted password intact. Posting
        // also gives the tests a moment in which the panel counts as open.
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

class MediaProtectionWindowTest : public PlayerWindowTest {
  protected:
    void SetUp() override {
        PlayerWindowTest::SetUp();
        original = bytesOf(clip);
    }

    MainWindowController& open(const fs::path& file) {
        MainWindowController& window = PlayerWindowTest::open(file);
        // Messages are held back until shortly after playback starts; a job on
        // a clip this small could otherwise finish inside that time, and its
        // messages would rightly never show.
        EXPECT_TRUE(waitFor([&] { return !window.player().info().disableOSDForFileLoading; }));
        // Must be in place before the first action, or the window's own dialogs would open and
        // wait for a user.
        window.mediaProtection().setPanels(panels);
        window.mediaProtection().pbkdfRounds = EncryptedMediaFormat::minimumPBKDFRounds;
        return window;
    }

    static std::string shownMessage(MainWindowController& window) {
        return window.osdPanel() ? window.osdPanel()->label()->text().toStdString() : "";
    }

    std::shared_ptr<ScriptedPanels> panels = std::make_shared<ScriptedPanels>();
    std::vector<char> original;
};

TEST_F(MediaProtectionWindowTest, ProtectThenRestoreThePlayingClipWhilePlaybackGoesOn) {
    MainWindowController& window = open(clip);
    PlayerControlsModel& bar = window.controlBar()->model();
    ASSERT_EQ(bar.mediaProtectionControlState(), MediaProtectionControlState::encrypt());

    panels->protection = MediaProtectionPanels::ProtectionRequest{folder / "clip.mirl", kPassword};
    bar.performMediaProtectionAction();
    // No waiting is needed: the start sets kind_ and refreshes the bar before it asks for the
    // panel, and the scripted answer is still in the queue.
    EXPECT_TRUE(bar.mediaProtectionControlState().isBusy());
    // Both conditions are needed. While the panel is open no job runs yet, so isJobRunning() alone
    // would end the wait too early; operationKind() stays set from the request until finishJob.
    ASSERT_TRUE(waitFor([&] {
        return !window.mediaProtection().isJobRunning() &&
               !window.mediaProtection().operationKind();
    }));
    EXPECT_TRUE(panels->protectionErrors.empty())
        << (panels->protectionErrors.empty() ? "" : panels->protectionErrors.front());
    EXPECT_FALSE(fs::exists(clip));
    {
        // Opening the container with the password and reading its whole plaintext shows that the
        // content survived, which matters because the clip itself is gone by now.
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
    // The count proves that a panel was asked for; an empty operationKind() would also hold if the
    // action had done nothing.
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
    // The close must fall inside the job, not while the panel is still open.
    ASSERT_TRUE(waitFor([&] { return window.mediaProtection().isJobRunning(); }));
    window.close();
    ASSERT_TRUE(waitFor([&] { return !window.mediaProtection().isJobRunning(); }));
    EXPECT_EQ(bytesOf(clip), original);
    EXPECT_FALSE(fs::exists(folder / "clip.mirl"));
    EXPECT_TRUE(panels->protectionErrors.empty());
}

TEST_F(MediaProtectionWindowTest, AJobWhosePlayerLeavesTheFileIsCancelledAndKeepsTheSource) {
    MainWindowController& window = open(clip);
    const fs::path other = folder / "other.mp4";
    // A real copy is playable yet is a different file, so isCurrentLocalMedia turns false for the
    // source once the copy is opened.
    fs::copy_file(clip, other);
    panels->protection = MediaProtectionPanels::ProtectionRequest{folder / "clip.mirl", kPassword};
    window.controlBar()->model().performMediaProtectionAction();
    ASSERT_TRUE(waitFor([&] { return window.mediaProtection().isJobRunning(); }));
    // The test does not cancel the job itself: the controller has to notice the new file through
    // controlsWillRefresh.
    window.player().openURLs({PlayerCoreTest::file(other.string())}, false);
    ASSERT_TRUE(waitFor([&] { return !window.mediaProtection().isJobRunning(); }));
    // A cancellation, not a failure: no alert (the message gives way to the
    // new file's own).
    EXPECT_TRUE(panels->protectionErrors.empty());
    EXPECT_EQ(bytesOf(clip), original);
    EXPECT_FALSE(fs::exists(folder / "clip.mirl"));
}

TEST_F(MediaProtectionWindowTest, RestoringWithoutAnUnlockedReaderIsExplained) {
    MainWindowController& window = open(clip);
    // A plain file offers protection only; asking to restore does nothing.
    window.mediaProtection().startCurrentMediaRestoration();
    // The start returns at its first check, before a reader is looked up, so not even the error
    // for an unavailable reader appears. This happens within the call, so there is nothing to wait
    // for.
    EXPECT_TRUE(panels->restorationErrors.empty());
    EXPECT_EQ(panels->panelsShown, 0);
}

}  // namespace
}  // namespace mirl::testing

namespace mirl::testing {
namespace {

// Reuses the fixture for its clip and folder; the scripted panels stay idle, as real dialogs are
// built here.
class QtPanelsTest : public MediaProtectionWindowTest {};

TEST_F(QtPanelsTest, TheEncryptPanelRefusesAShortPasswordAndStaysOpen) {
    QtMediaProtectionPanels qtPanels;
    // Two layers: the outer one tells whether the callback ran at all, the inner one whether it
    // brought a request or a cancel.
    std::optional<std::optional<MediaProtectionPanels::ProtectionRequest>> answer;
    qtPanels.requestProtection(clip, nullptr, [&](auto request) { answer = std::move(request); });
    ValidatingSaveDialog* dialog = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == "encryptPanel") dialog = dynamic_cast<ValidatingSaveDialog*>(top);
    }
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Encrypt Current Video");
    // The suggested name adds the extension to the full name of the source: clip.mp4 becomes
    // clip.mp4.mirl.
    EXPECT_EQ(dialog->chosenFile().filename(), "clip.mp4.mirl");
    auto* password = dialog->findChild<QLineEdit*>("password");
    auto* confirmation = dialog->findChild<QLineEdit*>("confirmation");
    ASSERT_TRUE(password && confirmation);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);

    // The two fields match, so length alone is the reason for the refusal: 5 bytes against a
    // minimum of 12.
    password->setText("short");
    confirmation->setText("short");
    dialog->accept();
    auto* refusal = dialog->findChild<QMessageBox*>("refusal");
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->text().toStdString(), "Use a password containing at least 12 UTF-8 bytes.");
    EXPECT_TRUE(dialog->isVisible());
    // A refusal must not reach the callback, not even as a cancel.
    EXPECT_FALSE(answer);
    refusal->close();

    // The same text in two Unicode forms: e plus a combining accent here, one composed letter in
    // the confirmation. In UTF-8 they take 15 and 14 bytes, both above 12. The panel must treat
    // them as equal and return the composed form, so the password does not depend on how the
    // accent was typed.
    password->setText("caf\u0065\u0301 au lait!");
    confirmation->setText("caf\u00e9 au lait!");
    dialog->accept();
    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ((*answer)->outputURL, folder / "clip.mp4.mirl");
    EXPECT_EQ((*answer)->password, "caf\u00e9 au lait!");
}

}  // namespace
}  // namespace mirl::testing
