/*
 * Drives the real save dialog through its widgets, and checks the password rule on its own. Each
 * dialog test opens a panel, fills in fields found by object name, calls accept() or reject(), and
 * looks at what the completion left in the fixture. No event loop runs between the steps, apart
 * from the nested one of the replace question.
 */
#include "network-media/ui/save_stream_panel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>

namespace mirl {
namespace {

namespace fs = std::filesystem;

class SaveStreamPanelTest : public ::testing::Test {
  protected:
    // QApplication keeps references to argc and argv for its whole life, so they are static. The
    // application is made once and left in place for later tests of the same process.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "save_stream_panel_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }

    void SetUp() override {
        // The process id in the path keeps cases that run in parallel out of each other's files.
        folder = fs::path(MIRL_BINARY_DIR) / "save-stream-panel-test" / std::to_string(::getpid());
        fs::create_directories(folder);
    }

    // request() returns no handle, so the panel is looked up among the top-level widgets, where it
    // is because it has no parent. The visibility test skips closed panels still waiting for
    // deletion. The callback writes to this fixture, so a panel must be finished before its test
    // ends.
    QFileDialog* open(bool allowEncryption) {
        SaveStreamPanel::request("clip.mp4", allowEncryption, nullptr, [this](auto destination) {
            finished = true;
            result = std::move(destination);
        });
        for (auto* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == SaveStreamPanel::objectName && widget->isVisible())
                return qobject_cast<QFileDialog*>(widget);
        }
        return nullptr;
    }

    // The field must exist, which means the panel was opened with encryption allowed.
    static void type(QFileDialog* panel, const char* field, const std::string& text) {
        panel->findChild<QLineEdit*>(field)->setText(QString::fromStdString(text));
    }

    fs::path folder;
    bool finished = false;
    std::optional<SaveStreamDestination> result;
};

TEST_F(SaveStreamPanelTest, APlainSaveHasNoPasswordAndOffersNoEncryptionWhenNotAllowed) {
    auto* panel = open(false);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowTitle(), "Save Video");
    EXPECT_FALSE(panel->findChild<QCheckBox*>("encrypt"));
    panel->selectFile(QString::fromStdString((folder / "clip.mp4").string()));
    // accept() is protected in QFileDialog, so it is called by name through the meta-object, which
    // reaches the override. On the same thread the call is direct, so the result is there on the
    // next line.
    QMetaObject::invokeMethod(panel, "accept");
    ASSERT_TRUE(finished);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->url, folder / "clip.mp4");
    EXPECT_FALSE(result->password);
}

TEST_F(SaveStreamPanelTest, AnEncryptedSaveNeedsAGoodPasswordAndEndsInTheContainerExtension) {
    auto* panel = open(true);
    ASSERT_TRUE(panel);
    panel->findChild<QCheckBox*>("encrypt")->setChecked(true);
    panel->selectFile(QString::fromStdString((folder / "clip.mp4").string()));
    // Five bytes, and both fields equal, so length alone is the reason for the refusal.
    type(panel, "password", "short");
    type(panel, "confirmation", "short");
    QMetaObject::invokeMethod(panel, "accept");
    EXPECT_FALSE(finished);
    // isHidden() reads the label's own hidden flag, whatever the state of its parents.
    EXPECT_FALSE(panel->findChild<QLabel*>("problem")->isHidden());

    // The refused panel is still open and is used again, now with 21 bytes.
    type(panel, "password", "correct horse battery");
    type(panel, "confirmation", "correct horse battery");
    QMetaObject::invokeMethod(panel, "accept");
    ASSERT_TRUE(finished);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->url, folder / "clip.mp4.mirl");
    EXPECT_EQ(result->password, "correct horse battery");
}

TEST_F(SaveStreamPanelTest, AnExistingContainerOfTheSealedNameIsOnlyReplacedWhenConfirmed) {
    // Only the sealed name exists, not the "clip.mp4" typed below, so the question under test is
    // the panel's own.
    std::ofstream(folder / "clip.mp4.mirl") << "keep me";
    auto* panel = open(true);
    ASSERT_TRUE(panel);
    panel->findChild<QCheckBox*>("encrypt")->setChecked(true);
    panel->selectFile(QString::fromStdString((folder / "clip.mp4").string()));
    type(panel, "password", "correct horse battery");
    type(panel, "confirmation", "correct horse battery");
    // The question is answered No as soon as it shows.
    QTimer::singleShot(0, [] {
        // Runs inside the nested event loop of the question. The timer must be set before
        // accept(), which does not return until the question is answered.
        for (auto* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                box->button(QMessageBox::No)->click();
        }
    });
    QMetaObject::invokeMethod(panel, "accept");
    EXPECT_FALSE(finished);
    // The refusal left the panel open; closing it here runs the completion while the fixture still
    // exists.
    panel->reject();
}

TEST_F(SaveStreamPanelTest, CancellingGivesNothing) {
    auto* panel = open(true);
    ASSERT_TRUE(panel);
    panel->reject();
    // The completion runs on cancelling too, which tells an empty answer from no answer.
    EXPECT_TRUE(finished);
    EXPECT_FALSE(result);
}

// The limit is 12 bytes. The last pair is 14 bytes composed and 15 as typed with the combining
// accent; both become the same 14 bytes under NFC.
TEST(SaveStreamPanelPasswordTest, TheTwelveByteRuleCountsNFCBytesAndSpellingsMatch) {
    // Eleven bytes, one under the limit.
    EXPECT_TRUE(SaveStreamPanel::passwordProblem("abcdefghijk", "abcdefghijk"));
    // Four characters of three UTF-8 bytes each.
    EXPECT_FALSE(
        SaveStreamPanel::passwordProblem("\u20ac\u20ac\u20ac\u20ac", "\u20ac\u20ac\u20ac\u20ac"));
    // Twelve bytes each, so the length passes and the differing last letter is what is refused.
    EXPECT_TRUE(SaveStreamPanel::passwordProblem("abcdefghijkl", "abcdefghijkm"));
    // A precomposed e-acute and an e followed by the combining accent.
    EXPECT_FALSE(SaveStreamPanel::passwordProblem("caf\u00e9 au lait!", "cafe\u0301 au lait!"));
}

}  // namespace
}  // namespace mirl
