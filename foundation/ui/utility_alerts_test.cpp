/*
 * Drives the alerts, questions, prompts and open panel through real dialogs and checks what they
 * show, return and call back. A modal call blocks until its dialog closes, so a test first gives
 * testing::whenDialogShows a handler that inspects and dismisses the dialog, and only then makes
 * the call. The handler writes into locals captured by reference, which the expectations read
 * afterwards. Sheet calls return at once, so those tests keep a parent window shown and then run
 * an event loop or act on the panel directly.
 */
#include "foundation/ui/utility_alerts.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "foundation/ui/foundation_ui_test_support.h"
#include "platform/defaults/user_defaults.h"

namespace mirl {
namespace {

using platform::defaults::UserDefaults;

// Installs a new UserDefaults object as the standard one before each test, so that the suppression
// test works on settings this fixture holds.
class UtilityAlertsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Comes first because Qt cannot construct a widget before the application object exists.
        testing::application();
        defaults_ = std::make_shared<UserDefaults>(std::nullopt);
        UserDefaults::replaceStandardForTesting(defaults_);
    }
    // Shared with the installed standard defaults, so a test can read back what an alert stored.
    std::shared_ptr<UserDefaults> defaults_;
};

// Searches all descendants, so buttons nested in a button box are found too. The text must match
// exactly: "&OK" would not match "OK". Null when there is no such button.
QAbstractButton* buttonNamed(QWidget* dialog, const QString& text) {
    for (auto* button : dialog->findChildren<QAbstractButton*>()) {
        if (button->text() == text) return button;
    }
    return nullptr;
}

TEST_F(UtilityAlertsTest, AlertShowsTitleByStyleAndTheFormattedMessage) {
    QString title, message;
    testing::whenDialogShows([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        title = box->text();
        message = box->informativeText();
        // Closing the box is what lets the blocked showAlert call below return.
        box->accept();
    });
    Utility::showAlert("error_finding_file", std::nullopt, std::vector<std::string>{"config"},
                       Utility::AlertStyle::critical);
    EXPECT_EQ(title, "Error");
    EXPECT_EQ(message, "Cannot find the config file.");
}

// A file name or a service's message in an alert, or in an asking panel's
// title, is drawn as its characters: never a heading, never a link.
TEST_F(UtilityAlertsTest, OutsideTextInAnAlertIsPlainText) {
    const std::string markup = "<h1>Heading</h1><a href=\"file:///etc/passwd\">x</a>";
    // Both formats start as AutoText, so a handler that never ran would fail the PlainText checks
    // instead of passing them.
    struct Seen {
        Qt::TextFormat title = Qt::AutoText;
        Qt::TextFormat message = Qt::AutoText;
        QString text;
    };
    // The handler outlives this call: it holds the caller's Seen by reference, which must stay
    // alive until the dialog closes, and copies the flag, whose parameter is gone by then.
    const auto watch = [](Seen& seen, bool accept) {
        testing::whenDialogShows([&seen, accept](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_NE(box, nullptr);
            // QMessageBox::textFormat() covers only the main text, so the informative text's
            // format has to be read from Qt's internal label, found by its object name.
            auto* informative = box->findChild<QLabel*>("qt_msgbox_informativelabel");
            ASSERT_NE(informative, nullptr);
            seen.title = box->textFormat();
            seen.message = informative->textFormat();
            seen.text = informative->text();
            EXPECT_FALSE(informative->openExternalLinks());
            accept ? box->accept() : box->reject();
        });
    };
    Seen alert;
    watch(alert, true);
    // The markup goes in twice, as the format argument and as the detail, so both ways into the
    // message are covered.
    Utility::showAlert("error_finding_file", std::nullopt, std::vector<std::string>{markup},
                       Utility::AlertStyle::critical, nullptr, std::nullopt, false, markup);
    EXPECT_EQ(alert.message, Qt::PlainText);
    EXPECT_TRUE(alert.text.contains(QString::fromStdString(markup)));

    Seen asked;
    watch(asked, false);
    Utility::quickAskPanel("delete_file", std::nullopt, std::nullopt,
                           std::vector<std::string>{markup}, std::vector<std::string>{markup});
    EXPECT_EQ(asked.title, Qt::PlainText);
    EXPECT_EQ(asked.message, Qt::PlainText);
}

TEST_F(UtilityAlertsTest, ADetailFollowsTheMessageInAParagraphOfItsOwn) {
    QString message;
    testing::whenDialogShows([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        message = box->informativeText();
        box->accept();
    });
    Utility::showAlert("error_open", std::nullopt, std::nullopt, Utility::AlertStyle::critical,
                       nullptr, std::nullopt, false, std::string("clip.mp4\n\nIt is damaged."));
    // The first blank line is put in between message and detail; the second belongs to the detail
    // and must survive unchanged.
    EXPECT_EQ(message, "The file could not be opened.\n\nclip.mp4\n\nIt is damaged.");
}

TEST_F(UtilityAlertsTest, MenusAreOffWhileAnAlertThatAsksForItIsOpen) {
    std::vector<bool> states;
    Utility::setMenuEnabler([&](bool enabled) { states.push_back(enabled); });
    bool offWhileOpen = false;
    testing::whenDialogShows([&](QWidget* dialog) {
        // Comparing the whole list shows that the enabler was called exactly once, with false,
        // before the box appeared; the matching true may come only after it closes.
        offWhileOpen = states == std::vector<bool>{false};
        qobject_cast<QMessageBox*>(dialog)->accept();
    });
    Utility::showAlert("error_open", std::nullopt, std::nullopt, Utility::AlertStyle::informational,
                       nullptr, std::nullopt, true);
    EXPECT_TRUE(offWhileOpen);
    EXPECT_EQ(states, (std::vector<bool>{false, true}));
    // The enabler outlives the test and refers to the local list, so it is cleared before that
    // list is destroyed.
    Utility::setMenuEnabler({});
}

TEST_F(UtilityAlertsTest, SuppressionBoxStoresTheSettingAndSkipsLaterAlerts) {
    bool sawBox = false;
    testing::whenDialogShows([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box->checkBox(), nullptr);
        sawBox = true;
        box->checkBox()->setChecked(true);
        box->accept();
    });
    Utility::showAlert("error_open", std::nullopt, std::nullopt, Utility::AlertStyle::warning,
                       nullptr, std::string("suppressTest"));
    EXPECT_TRUE(sawBox);
    // The setting must be stored by the time showAlert returns, because the next call depends on
    // it. No handler is armed for that call, so a box appearing there would wait for a click
    // nobody makes.
    EXPECT_TRUE(defaults_->boolValue("suppressTest"));
    // Suppressed now: returns without showing anything.
    Utility::showAlert("error_open", std::nullopt, std::nullopt, Utility::AlertStyle::warning,
                       nullptr, std::string("suppressTest"));
}

TEST_F(UtilityAlertsTest, ModalQuestionAnsweredWithCancelIsFalse) {
    testing::whenDialogShows([](QWidget* dialog) { buttonNamed(dialog, "Cancel")->click(); });
    int calls = 0;
    EXPECT_FALSE(Utility::quickAskPanel("delete_history", std::nullopt, std::nullopt, std::nullopt,
                                        std::nullopt, nullptr, [&](int) { ++calls; }));
    // A modal question answers through its return value alone, so the callback given here must
    // stay unused.
    EXPECT_EQ(calls, 0);
    testing::whenDialogShows([](QWidget* dialog) { buttonNamed(dialog, "OK")->click(); });
    EXPECT_TRUE(Utility::quickAskPanel("delete_history"));
}

TEST_F(UtilityAlertsTest, SheetQuestionReturnsAtOnceAndCallsBackWithTheResponse) {
    QWidget window;
    window.show();
    int response = 0;
    EXPECT_FALSE(Utility::quickAskPanel("delete_history", std::nullopt, std::nullopt, std::nullopt,
                                        std::nullopt, &window, [&](int r) { response = r; }));
    // Still the initial 0: the sheet is open, but nobody has answered it yet.
    EXPECT_EQ(response, 0);
    QEventLoop loop;
    // The handler can be armed after the call here, since the sheet did not block. The loop then
    // runs until the click has been delivered.
    testing::whenDialogShows([&](QWidget* dialog) {
        buttonNamed(dialog, "OK")->click();
        loop.quit();
    });
    loop.exec();
    // The confirming response is 1000, so it cannot be confused with the initial 0.
    EXPECT_EQ(response, Utility::kFirstButtonReturn);
}

TEST_F(UtilityAlertsTest, PromptValidatorControlsOkAndTheMessage) {
    std::string entered;
    bool initiallyDisabled = false;
    QString initialMessage, laterMessage;
    testing::whenDialogShows([&](QWidget* dialog) {
        auto* ok = buttonNamed(dialog, "OK");
        auto* status = dialog->findChild<QLabel*>("mirlPromptStatus");
        // Read before any typing: the validator must already have judged the initial empty text,
        // giving a disabled OK and "Value is empty.".
        initiallyDisabled = !ok->isEnabled();
        initialMessage = status->text();
        // setText emits textChanged synchronously, so the status can be read on the next line; it
        // does not emit textEdited, so validation has to follow textChanged.
        dialog->findChild<QLineEdit*>()->setText("name");
        laterMessage = status->text();
        ok->click();
    });
    bool confirmed = Utility::quickPromptPanel(
        "config.new", std::nullopt, std::nullopt, std::string(""),
        [](const std::string& text) {
            return text.empty() ? Utility::ValidationResult::valueIsEmpty()
                                : Utility::ValidationResult::ok();
        },
        nullptr, [&](const std::string& text) { entered = text; });
    EXPECT_TRUE(confirmed);
    EXPECT_TRUE(initiallyDisabled);
    EXPECT_EQ(initialMessage, "Value is empty.");
    EXPECT_EQ(laterMessage, "");
    EXPECT_EQ(entered, "name");
}

TEST_F(UtilityAlertsTest, PromptWithoutValidatorHasNoLabelAndCancelCallsNothing) {
    // Starts as true so that the check below fails if the handler never runs.
    bool hasStatus = true;
    testing::whenDialogShows([&](QWidget* dialog) {
        hasStatus = dialog->findChild<QLabel*>("mirlPromptStatus") != nullptr;
        EXPECT_TRUE(buttonNamed(dialog, "OK")->isEnabled());
        buttonNamed(dialog, "Cancel")->click();
    });
    bool called = false;
    EXPECT_FALSE(Utility::quickPromptPanel("jump_to", std::nullopt, std::nullopt,
                                           std::string("1:30"), {}, nullptr,
                                           [&](const std::string&) { called = true; }));
    EXPECT_FALSE(hasStatus);
    EXPECT_FALSE(called);
}

TEST_F(UtilityAlertsTest, OpenPanelForAFolderChoosesFoldersOnly) {
    QWidget window;
    window.show();
    Utility::quickOpenPanel("Choose", true, std::filesystem::temp_directory_path(), &window,
                            std::nullopt, [](const std::filesystem::path&) {});
    auto* panel = window.findChild<QFileDialog*>("mirlOpenPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(panel->testOption(QFileDialog::ReadOnly));
    // Closes the first panel before the second one opens on the same window.
    panel->reject();

    std::filesystem::path chosen;
    Utility::quickOpenPanel("Choose", false, std::nullopt, &window,
                            std::vector<std::string>{"mkv", "nosuchtype"},
                            [&](const std::filesystem::path& path) { chosen = path; });
    panel = nullptr;
    // The rejected panel may still be a child of the window under the same name, so the visible
    // one is picked rather than the first found.
    for (auto* candidate : window.findChildren<QFileDialog*>("mirlOpenPanel")) {
        if (candidate->isVisible()) panel = candidate;
    }
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFile);
    // "mkv" becomes "*.mkv", while "nosuchtype" is dropped without turning the filter off.
    EXPECT_EQ(panel->nameFilters(), QStringList{"*.mkv"});
    // Emitting the signal stands in for the user's choice, so the file need not exist.
    emit panel->fileSelected("/tmp/a.mkv");
    EXPECT_EQ(chosen, "/tmp/a.mkv");
}

TEST_F(UtilityAlertsTest, MissingInputConfigurationShowsTheFindingAlert) {
    Utility::installAlertPresenter();
    QString message;
    testing::whenDialogShows([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        message = box->informativeText();
        box->accept();
    });
    EXPECT_EQ(Utility::getFilePath({}, "Nowhere", true), std::nullopt);
    // Delivers an alert that was queued for the main thread rather than shown inside getFilePath.
    // The zero timer ends the loop, so the test does not wait on when nothing is pending.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] { loop.quit(); });
    loop.exec();
    EXPECT_EQ(message, "Cannot find the config file.");
}

}  // namespace
}  // namespace mirl
