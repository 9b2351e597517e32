// The Open URL panel offscreen: its states while typing, the loading
// overlay, a failed load coming back in red, closes that do or do not
// stop the loading player, and saved passwords from a keyring that is
// slow, busy or refuses.
#include "app/open_url_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/open_url_window_test_support.h"
#include "platform/dispatch/timer.h"
#include "platform/keychain/testing/controlled_keychain.h"

namespace mirl {
namespace {

using platform::keychain::KeychainError;
using platform::keychain::KeychainItem;
using platform::keychain::testing::ControlledKeychain;

class OpenURLWindowTest : public testing::OpenURLWindowTestBase {
  protected:
    void TearDown() override {
        // A call still held would keep the panel's keyring thread from
        // joining.
        keychain->release();
        window.reset();
        OpenURLWindowTestBase::TearDown();
    }
    void type(const QString& text) { OpenURLWindowTestBase::type(window->urlField(), text); }

    static KeychainItem savedItem(const char* server, int port, const char* protocol,
                                  const char* account) {
        return {"Mirl Saved HTTP Password", account, server, port, protocol};
    }

    std::shared_ptr<ControlledKeychain> keychain = std::make_shared<ControlledKeychain>();
    std::unique_ptr<OpenURLWindow> window = std::make_unique<OpenURLWindow>(keychain);
};

TEST_F(OpenURLWindowTest, TypingShowsThePrefixOrTheErrorAndEnablesOpen) {
    window->showForMenu(true);
    EXPECT_TRUE(window->isAlternativeAction());
    type("example.com/movie.mp4");
    EXPECT_FALSE(window->httpPrefixTextField()->isHidden());
    EXPECT_TRUE(window->errorMessageLabel()->isHidden());
    EXPECT_TRUE(window->openButton()->isEnabled());

    type("https://example.com/movie.mp4");
    EXPECT_TRUE(window->httpPrefixTextField()->isHidden());

    type("file:");
    EXPECT_FALSE(window->errorMessageLabel()->isHidden());
    EXPECT_FALSE(window->openButton()->isEnabled());

    // An emptied field is no error.
    QTest::keyClick(window->urlField(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window->urlField(), Qt::Key_Delete);
    EXPECT_TRUE(window->errorMessageLabel()->isHidden());
    EXPECT_TRUE(window->openButton()->isEnabled());

    window->showForMenu(false);
    EXPECT_FALSE(window->isAlternativeAction());
    EXPECT_TRUE(window->urlField()->text().isEmpty());
    EXPECT_FALSE(window->rememberPasswordCheckBox()->isChecked());
}

TEST_F(OpenURLWindowTest, AFailedLoadComesBackOnlyWhileThePanelIsShown) {
    const std::string reason = "The file could not be opened. live.m3u8: The server refused.";
    window->failedToLoadURL(reason);
    EXPECT_TRUE(window->errorMessageLabel()->isHidden()) << "hidden panels change nothing";

    window->showForMenu(false);
    type("https://example.com/live.m3u8");
    window->failedToLoadURL(reason);
    EXPECT_FALSE(window->errorMessageLabel()->isHidden());
    // The panel says why the load failed, not that the address is invalid.
    EXPECT_EQ(window->errorMessageLabel()->text().toStdString(), reason);
    EXPECT_TRUE(window->overlayView()->isHidden());
    EXPECT_EQ(window->urlField()->text(), "") << "no load was under way, so no address returns";
    type("file:");
    EXPECT_FALSE(window->errorMessageLabel()->isHidden());
    EXPECT_EQ(window->errorMessageLabel()->text(), "This address is not a valid URL.");

    window->closeWindow();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->playerCore(), nullptr);
}

// A keyring that takes its time (one being made, one asking to be
// unlocked) holds up no keystroke: the lookup waits on its own thread
// while the panel takes typing and timers fire, and its answer fills the
// fields when it comes.
TEST_F(OpenURLWindowTest, ThePanelTakesInputWhileTheKeyringIsBusy) {
    keychain->put(savedItem("media.example.com", 443, "https", "ann"), "s3cret");
    keychain->hold();
    window->showForMenu(false);
    type("https://media.example.com/watch");
    settle();
    ASSERT_TRUE(runUntil([&] { return keychain->waitingCalls() == 1; }))
        << "no lookup waits off the main thread";

    QTest::keyClicks(window->urlField(), "/later.mp4");
    EXPECT_EQ(window->urlField()->text(), "https://media.example.com/watch/later.mp4");
    bool fired = false;
    platform::dispatch::Timer timer =
        platform::dispatch::Timer::oneShot(std::chrono::seconds(1), [&] { fired = true; });
    clock->advance(std::chrono::seconds(1));
    EXPECT_TRUE(runUntil([&] { return fired; }));
    EXPECT_TRUE(window->usernameField()->text().isEmpty());

    keychain->release();
    ASSERT_TRUE(runUntil([&] { return !window->usernameField()->text().isEmpty(); }));
    EXPECT_EQ(window->usernameField()->text(), "ann");
    EXPECT_EQ(window->passwordField()->text(), "s3cret");
    EXPECT_EQ(keychain->finds().size(), 1u);
    EXPECT_EQ(keychain->callsOnTheTestThread(), 0u);
}

// An answer for an address the panel has moved on from fills nothing in.
TEST_F(OpenURLWindowTest, ALateAnswerIsDropped) {
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        const char* username;
    };
    const Case cases[] = {
        {"another host typed", [&] { type("https://cdn.example.com/watch"); }, ""},
        {"the panel closed", [&] { window->closeWindow(); }, ""},
        {"Open URL again", [&] { window->showForMenu(false); }, ""},
        {"a user name typed", [&] { QTest::keyClicks(window->usernameField(), "bob"); }, "bob"},
    };
    keychain->put(savedItem("media.example.com", 443, "https", "ann"), "s3cret");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->showForMenu(false);
        keychain->hold();
        type("https://media.example.com/watch");
        settle();
        ASSERT_TRUE(runUntil([&] { return keychain->waitingCalls() == 1; }));
        c.meanwhile();
        keychain->release();
        finishKeyringWork(*window);
        EXPECT_EQ(window->usernameField()->text().toStdString(), c.username);
        EXPECT_NE(window->passwordField()->text(), "s3cret");
    }
    EXPECT_EQ(keychain->callsOnTheTestThread(), 0u);
}

// Each keystroke of an address asks the keyring nothing; the address it
// settles on is looked up once, and typing on within it looks nothing up
// again. A lookup that answers nothing empties the fields, and another
// host never keeps the password filled in for the last one.
TEST_F(OpenURLWindowTest, TypingLooksAnAddressUpOnce) {
    keychain->put(savedItem("media.example.com", 8080, "http", "ann"), "s3cret");
    struct Step {
        const char* typed;  // appended; with a scheme, typed over the field
        std::size_t lookups;
        const char* username;
    };
    const Step steps[] = {
        {"http://media.example.com:8080/watch", 1, "ann"},
        {"/more/of/the/path.mp4", 1, "ann"},
        {"http://media.example.com/watch", 2, ""},
        {"?list=3", 2, ""},
        {"http://media.example.com:8080/other.m3u8", 3, "ann"},
    };
    window->showForMenu(false);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.typed);
        const QString typed = QString::fromUtf8(step.typed);
        if (typed.startsWith("http"))
            type(typed);
        else
            QTest::keyClicks(window->urlField(), typed);
        settle();
        finishKeyringWork(*window);
        EXPECT_EQ(keychain->finds().size(), step.lookups);
        EXPECT_EQ(window->usernameField()->text().toStdString(), step.username);
    }
    ASSERT_EQ(keychain->finds().size(), 3u);
    EXPECT_EQ(keychain->finds()[0].server, "media.example.com");
    EXPECT_EQ(keychain->finds()[0].port, 8080);
    EXPECT_EQ(keychain->finds()[1].port, 80);
    EXPECT_EQ(keychain->callsOnTheTestThread(), 0u);
}

// "Remember password" with a keyring that refuses says so once, in the
// keyring's own words, and the player loads the address all the same.
// With a keyring that works the password is there the next time.
TEST_F(OpenURLWindowTest, ASaveThatFailsSaysSoOnceAndTheOpenGoesOn) {
    struct Case {
        const char* name;
        std::optional<KeychainError> failure;
        std::vector<std::string> alerts;
    };
    const std::string lead = "The password could not be saved in the keyring: ";
    const Case cases[] = {
        {"refused",
         KeychainError(KeychainError::Code::failed, "Cannot create an item in a locked collection"),
         {lead + "The keychain refused the operation. (Cannot create an item in a locked "
                 "collection)"}},
        {"no answer",
         KeychainError(KeychainError::Code::timedOut),
         {lead + "The Secret Service did not answer in time."}},
        {"saved", std::nullopt, {}},
    };
    const std::string address = "http://media.example.com:8080/live.m3u8";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keychain = std::make_shared<ControlledKeychain>();
        window = std::make_unique<OpenURLWindow>(keychain);
        shell->transcript.clear();
        alerts.clear();
        keychain->failWith(c.failure);

        window->showForMenu(false);
        type(QString::fromStdString(address));
        QTest::keyClicks(window->usernameField(), "ann");
        QTest::keyClicks(window->passwordField(), "s3cret");
        window->rememberPasswordCheckBox()->setChecked(true);
        QTest::mouseClick(window->openButton(), Qt::LeftButton);
        finishKeyringWork(*window);
        runPostedWork();
        EXPECT_TRUE(someoneLoads(address));
        EXPECT_EQ(alerts, c.alerts);
        EXPECT_GE(keychain->saves(), 1u);

        // Next time the address brings its password back, or nothing.
        keychain->failWith(std::nullopt);
        window->showForMenu(false);
        type(QString::fromStdString(address));
        settle();
        finishKeyringWork(*window);
        EXPECT_EQ(window->passwordField()->text(), c.failure ? "" : "s3cret");
        EXPECT_EQ(alerts, c.alerts) << "said once";
        EXPECT_EQ(keychain->callsOnTheTestThread(), 0u);
    }
}

}  // namespace
}  // namespace mirl
