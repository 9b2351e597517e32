// Unlocking an encrypted file: the prompt loop over real containers with
// scripted answers, and the Qt dialogs themselves on the offscreen platform.
#include "app/encrypted_media_unlock.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <deque>
#include <memory>
#include <thread>

#include "app/encrypted_media_unlock_prompts.h"
#include "app/qt_encrypted_media_unlock_prompts.h"
#include "encrypted-media/encrypted_media_reader.h"
#include "encrypted-media/encrypted_media_test_support.h"
#include "foundation/media_url.h"
#include "platform/dispatch/background_tasks.h"
#include "platform/qt/qt_main_queue_driver.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using testing::password;

// Answers the prompts from a script and records what was asked.
class ScriptedPrompts final : public EncryptedMediaUnlockPrompts {
  public:
    // The answers still to be given, used from the front. An entry of nullopt stands for "Cancel",
    // an empty string for "Play" with nothing typed.
    std::deque<std::optional<std::string>> passwords;
    std::deque<bool> retries;
    // Prompts and alerts in one list, as "password <filename>" or "error <message>", so that tests
    // can check their order too.
    std::vector<std::string> asked;
    std::function<void()> onError;

    void requestPassword(const std::string& filename, PlayerWindow*,
                         std::function<void(std::optional<std::string>)> done) override {
        asked.push_back("password " + filename);
        EXPECT_FALSE(passwords.empty()) << "an unexpected password prompt";
        // With the script used up the answer is a cancel, so an unexpected prompt fails the test
        // but still lets the attempt end, without waiting for the timeout.
        std::optional<std::string> answer = passwords.empty() ? std::nullopt : passwords.front();
        if (!passwords.empty()) passwords.pop_front();
        done(answer);
    }
    void showPlaybackError(const std::string& message, PlayerWindow*,
                           std::function<void(bool)> done) override {
        asked.push_back("error " + message);
        // Runs before the answer is given, so a test can change the file between the failure and
        // the next try.
        if (onError) onError();
        EXPECT_FALSE(retries.empty()) << "an unexpected error alert";
        bool retry = !retries.empty() && retries.front();
        if (!retries.empty()) retries.pop_front();
        done(retry);
    }
};

// Gives each test a fresh container in a temporary folder, and the whole suite one Qt application
// whose event loop also drives the main queue.
class EncryptedMediaUnlockTest : public testing::TemporaryFolderTest {
  protected:
    static void SetUpTestSuite() {
        // QApplication keeps references to argc and argv, so they must live as long as it does;
        // locals of this function would be gone after it returns.
        static int argc = 1;
        static char name[] = "app_encrypted_media_unlock_test";
        static char* argv[] = {name, nullptr};
        application_ = new QApplication(argc, argv);
        driver_ = new platform::qt::QtMainQueueDriver();
    }
    static void TearDownTestSuite() {
        // Deleted in the reverse order of creation, so the driver never outlives the application.
        delete driver_;
        delete application_;
    }

    void SetUp() override {
        // The base fixture goes first, as the files below are written into its folder.
        TemporaryFolderTest::SetUp();
        testing::writeFile(path("clip.mp4"), testing::patternBytes(200000));
        testing::seal(path("clip.mp4"), path("clip.mirl"));
    }

    MediaURL containerURL() const {
        return MediaURL{media_url::fileURL(path("clip.mirl").string())};
    }

    // Runs the Qt loop (and with it the main queue) until `done` holds.
    static bool runUntil(const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            // Gives up after a minute, so a callback that never comes fails the test instead of
            // hanging it.
            if (timer.elapsed() > 60000) return false;
            // Events are handled for about 10 ms at most before the condition is looked at again.
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

    // Tells a completion with no reader, as after a cancel, from one that has not come yet: both
    // leave the pointer null.
    struct Result {
        bool finished = false;
        std::shared_ptr<EncryptedMediaReader> reader;
    };

    // Runs one attempt to its end. The result is shared with the callback, so it stays valid even
    // if the wait times out and the callback comes later.
    std::shared_ptr<Result> unlock(EncryptedMediaUnlock& coordinator) {
        auto result = std::make_shared<Result>();
        coordinator.prepareForPlayback(containerURL(), nullptr,
                                       [result](std::shared_ptr<EncryptedMediaReader> reader) {
                                           EXPECT_FALSE(result->finished) << "completed twice";
                                           result->finished = true;
                                           result->reader = std::move(reader);
                                       });
        // Checked before the loop runs: prepareForPlayback has to return before its completion is
        // called, even where the outcome is quick.
        EXPECT_FALSE(result->finished) << "completed inside the call";
        EXPECT_TRUE(runUntil([&] { return result->finished; }));
        return result;
    }

    static QApplication* application_;
    static platform::qt::QtMainQueueDriver* driver_;
};

QApplication* EncryptedMediaUnlockTest::application_ = nullptr;
platform::qt::QtMainQueueDriver* EncryptedMediaUnlockTest::driver_ = nullptr;

// A sample message for the alert test, which expects it back unchanged in the dialog.
const std::string wrongText = "The password is incorrect or the encrypted header is damaged.";

TEST_F(EncryptedMediaUnlockTest, TheRightPasswordGivesAReaderOfThePlaintext) {
    ScriptedPrompts prompts;
    prompts.passwords = {password};
    EncryptedMediaUnlock coordinator(prompts);
    auto result = unlock(coordinator);
    ASSERT_TRUE(result->reader);
    // Reads the whole plaintext, so the reader is shown to decrypt and not merely to exist.
    EXPECT_EQ(result->reader->readPlaintext(0, 200000), testing::patternBytes(200000));
    EXPECT_EQ(prompts.asked, std::vector<std::string>{"password clip.mirl"});
}

TEST_F(EncryptedMediaUnlockTest, WrongAndEmptyPasswordsAskAgainUntilTheRightOne) {
    ScriptedPrompts prompts;
    // Two failures and a success: password, error, password, error, password make the five entries
    // checked below. The empty password must count as a failed try, not as a cancel.
    prompts.passwords = {"not the password", "", password};
    prompts.retries = {true, true};
    EncryptedMediaUnlock coordinator(prompts);
    auto result = unlock(coordinator);
    ASSERT_TRUE(result->reader);
    ASSERT_EQ(prompts.asked.size(), 5u);
    EXPECT_EQ(prompts.asked[0], "password clip.mirl");
    // rfind with position 0 finds a match only at the start, so this tests for the prefix and
    // leaves the message open.
    EXPECT_EQ(prompts.asked[1].rfind("error ", 0), 0u);
    EXPECT_EQ(prompts.asked[2], "password clip.mirl");
    EXPECT_EQ(prompts.asked[4], "password clip.mirl");
    // Nothing was written beside the container.
    EXPECT_EQ(testing::folderEntries(folder_), (std::vector<std::string>{"clip.mirl", "clip.mp4"}));
}

TEST_F(EncryptedMediaUnlockTest, CancellingThePromptOrTheErrorGivesNothing) {
    {
        ScriptedPrompts prompts;
        // Cancelling at the prompt ends the attempt at once, with no alert after it.
        prompts.passwords = {std::nullopt};
        EncryptedMediaUnlock coordinator(prompts);
        EXPECT_FALSE(unlock(coordinator)->reader);
        EXPECT_EQ(prompts.asked, std::vector<std::string>{"password clip.mirl"});
    }
    {
        ScriptedPrompts prompts;
        prompts.passwords = {"not the password"};
        // Here the password is tried and fails, and the alert is declined: one prompt and one
        // alert, then a completion without a reader.
        prompts.retries = {false};
        EncryptedMediaUnlock coordinator(prompts);
        EXPECT_FALSE(unlock(coordinator)->reader);
        EXPECT_EQ(prompts.asked.size(), 2u);
    }
}

// What the header alone shows is said before any password is asked for;
// only a fault the password uncovers comes after it.
TEST_F(EncryptedMediaUnlockTest, DamagedAndMissingFilesAreExplainedWithTheirOwnText) {
    using Case = EncryptedMediaError::Case;
    struct Damage {
        const char* name;
        std::function<void(const fs::path&)> damage;
        std::string text;
        // Whether the damage gets past the header check, so that the prompt comes up before the
        // error.
        bool asksForThePassword;
    };
    const auto flipByte = [](std::size_t offset) {
        return [offset](const fs::path& file) {
            auto bytes = testing::readFile(file);
            // XOR with a nonzero mask always changes the byte, and the file keeps its length, so
            // the fault cannot be mistaken for a truncated file.
            bytes[offset] ^= 0x40;
            testing::writeFile(file, bytes);
        };
    };
    // The "cut in its chunks" case lacks only its last byte and must still be reported before any
    // prompt. Of the two flipped bytes, the one at offset 0 is noticed without a password, while
    // the one at offset 60 shows only when the file is opened with the right one.
    const std::vector<Damage> cases = {
        {"empty", [](const fs::path& file) { fs::resize_file(file, 0); },
         EncryptedMediaError(Case::truncatedFile).description(), false},
        {"truncated", [](const fs::path& file) { fs::resize_file(file, 100); },
         EncryptedMediaError(Case::truncatedFile).description(), false},
        {"cut in its chunks",
         [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) - 1); },
         EncryptedMediaError(Case::truncatedFile).description(), false},
        {"not a container", flipByte(0), EncryptedMediaError(Case::notEncryptedFile).description(),
         false},
        {"tampered header", flipByte(60),
         EncryptedMediaError(Case::wrongPasswordOrCorruptHeader).description(), true},
        {"missing", [](const fs::path& file) { fs::remove(file); },
         std::generic_category().message(ENOENT), false},
    };
    for (const Damage& item : cases) {
        SCOPED_TRACE(item.name);
        // Sealed anew for each case, because the one before has cut, altered or removed the
        // container.
        testing::seal(path("clip.mp4"), path("clip.mirl"), testing::smallChunk, true);
        item.damage(path("clip.mirl"));
        ScriptedPrompts prompts;
        // Otherwise the script stays empty, and a prompt that should not come up fails the test by
        // itself.
        if (item.asksForThePassword) prompts.passwords = {password};
        prompts.retries = {false};
        EncryptedMediaUnlock coordinator(prompts);
        EXPECT_FALSE(unlock(coordinator)->reader);
        std::vector<std::string> expected{"error " + item.text};
        // The prompt goes in front: for the tampered header the expected list is the password
        // entry, then the error.
        if (item.asksForThePassword) expected.insert(expected.begin(), "password clip.mirl");
        EXPECT_EQ(prompts.asked, expected);
    }
    // Another try looks at the file again: repaired meanwhile, it asks.
    testing::seal(path("clip.mp4"), path("clip.mirl"), testing::smallChunk, true);
    // The intact bytes are kept before the file is emptied, so that the alert's hook can put them
    // back.
    const auto sealed = testing::readFile(path("clip.mirl"));
    fs::resize_file(path("clip.mirl"), 0);
    ScriptedPrompts prompts;
    prompts.retries = {true};
    prompts.passwords = {password};
    EncryptedMediaUnlock coordinator(prompts);
    // The file is whole again by the time "Try Again" is answered. The retry starts with the
    // header check, which now passes and leads to the prompt.
    prompts.onError = [&] { testing::writeFile(path("clip.mirl"), sealed); };
    EXPECT_TRUE(unlock(coordinator)->reader);
    // The error for the empty file, then the password prompt; no prompt came before the error.
    EXPECT_EQ(prompts.asked.size(), 2u);
}

TEST_F(EncryptedMediaUnlockTest, AnErrorWithoutADescriptionShowsTheFixedText) {
    // bad_alloc is neither of the two error types that bring their own text.
    EXPECT_EQ(EncryptedMediaUnlock::playbackErrorText(std::make_exception_ptr(std::bad_alloc())),
              "The password is incorrect or the encrypted file is damaged.");
    EXPECT_EQ(
        EncryptedMediaUnlock::playbackErrorText(std::make_exception_ptr(
            EncryptedMediaError(EncryptedMediaError::Case::wrongPasswordOrCorruptHeader))),
        EncryptedMediaError(EncryptedMediaError::Case::wrongPasswordOrCorruptHeader).description());
}

// The key is derived on a worker: the main loop keeps turning meanwhile.
TEST_F(EncryptedMediaUnlockTest, TheMainLoopKeepsTurningWhileTheKeyIsDerived) {
    // The steps of unlock() are written out here because the wait needs a condition that also
    // counts.
    ScriptedPrompts prompts;
    prompts.passwords = {password};
    EncryptedMediaUnlock coordinator(prompts);
    auto result = std::make_shared<Result>();
    coordinator.prepareForPlayback(containerURL(), nullptr,
                                   [result](std::shared_ptr<EncryptedMediaReader> reader) {
                                       result->finished = true;
                                       result->reader = std::move(reader);
                                   });
    int turns = 0;
    ASSERT_TRUE(runUntil([&] {
        // The condition is called once before any event is handled and once after each round, so
        // more than 2 calls mean that at least two rounds went by before the completion was seen.
        ++turns;
        return result->finished;
    }));
    EXPECT_TRUE(result->reader);
    EXPECT_GT(turns, 2);
}

// The dialogs: find the open one, act on it as a user would.
template <typename Dialog>
Dialog* openDialog(const char* name) {
    // Returns null until the dialog is up, which lets callers poll with it. Hidden ones are passed
    // over, as a dialog already answered may still exist.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<Dialog*>(widget);
        if (dialog && dialog->objectName() == name && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

TEST_F(EncryptedMediaUnlockTest, ThePasswordDialogMasksTheFieldAndReturnsWhatWasTyped) {
    QtEncryptedMediaUnlockPrompts prompts;
    // The optional keeps a cancel apart from an empty password, and the size of the list tells how
    // many answers have come.
    std::vector<std::optional<std::string>> answers;
    auto ask = [&] {
        prompts.requestPassword("clip.mirl", nullptr, [&](std::optional<std::string> answer) {
            answers.push_back(std::move(answer));
        });
    };

    ask();
    QDialog* dialog = nullptr;
    ASSERT_TRUE(
        runUntil([&] { return (dialog = openDialog<QDialog>("encryptedPlayPasswordPrompt")); }));
    EXPECT_TRUE(dialog->isModal());
    auto* field = dialog->findChild<QLineEdit*>("password");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field->placeholderText(), "Password");
    bool mentionsFile = false;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        // The name has to appear in curly quotation marks, in whichever label holds the sentence.
        if (label->text().contains(QString::fromUtf8("\u201cclip.mirl\u201d"))) mentionsFile = true;
    }
    EXPECT_TRUE(mentionsFile);
    field->setText(QString::fromStdString(password));
    // Accepting stands for "Play". The answer is awaited by running the loop, as it need not have
    // arrived when accept() returns.
    dialog->accept();
    ASSERT_TRUE(runUntil([&] { return answers.size() == 1; }));
    EXPECT_EQ(answers[0], password);

    // A second prompt from the same object, now dismissed: it must add an answer of its own,
    // without a value.
    ask();
    ASSERT_TRUE(
        runUntil([&] { return (dialog = openDialog<QDialog>("encryptedPlayPasswordPrompt")); }));
    dialog->reject();
    ASSERT_TRUE(runUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers[1], std::nullopt);
}

TEST_F(EncryptedMediaUnlockTest, TheErrorAlertOffersAnotherTry) {
    QtEncryptedMediaUnlockPrompts prompts;
    for (bool retry : {true, false}) {
        // An optional, so that "not answered yet" differs from the answer false. The callback
        // writes to it by reference, which is why the wait below comes before the end of the
        // round.
        std::optional<bool> answer;
        prompts.showPlaybackError(wrongText, nullptr, [&](bool chosen) { answer = chosen; });
        QMessageBox* box = nullptr;
        ASSERT_TRUE(
            runUntil([&] { return (box = openDialog<QMessageBox>("encryptedPlayErrorAlert")); }));
        EXPECT_EQ(box->text(), "Could Not Play Encrypted Video");
        EXPECT_EQ(box->informativeText().toStdString(), wrongText);
        QPushButton* button = nullptr;
        for (QAbstractButton* candidate : box->buttons()) {
            // The button is found by its visible text, so this checks the labels as well; without
            // a match the pointer stays null and the assertion below fails.
            if (candidate->text() == (retry ? "Try Again" : "Cancel")) {
                button = qobject_cast<QPushButton*>(candidate);
            }
        }
        ASSERT_TRUE(button);
        button->click();
        ASSERT_TRUE(runUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, retry);
    }
}

}  // namespace
}  // namespace mirl
