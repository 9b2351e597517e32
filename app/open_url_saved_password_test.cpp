// Saved passwords of the Open URL panel against a real keyring: found again
// for the same scheme, host and effective port, never for another; and
// the application's own panel saving one and filling it in next time.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/open_url_window.h"
#include "app/open_url_window_controller.h"
#include "app/open_url_window_test_support.h"
#include "platform/keychain/keychain.h"

namespace mirl {
namespace {

using Controller = OpenURLWindowController;
using Credential = platform::http::NetworkCredential;

// For addresses known to parse: the result is dereferenced without a check.
URL url(const char* text) { return *URL::parse(text); }

// Two accounts are stored on one host under different schemes and ports, and lookups then vary one
// part of the address at a time.
TEST(OpenURLSavedPasswordTest, APasswordIsOfferedOnlyToItsSchemeHostAndPort) {
    const platform::keychain::Keychain keychain;
    ASSERT_NO_THROW(Controller::saveCredential(keychain, url("https://media.example.com/watch"),
                                               {"ann", "s3cret"}));
    // 443 is the default port of https, so an address that spells it out matches one saved without
    // a port. The path differs as well and plays no part.
    EXPECT_EQ(Controller::savedCredential(keychain, url("https://media.example.com:443/other")),
              (Credential{"ann", "s3cret"}));
    // These differ from the saved address in scheme, in port (8443 against 443) and in host, in
    // that order.
    for (const char* other : {"http://media.example.com/watch", "https://media.example.com:8443/",
                              "https://cdn.example.com/watch"}) {
        EXPECT_FALSE(Controller::savedCredential(keychain, url(other))) << other;
    }

    ASSERT_NO_THROW(Controller::saveCredential(keychain, url("http://media.example.com:8080/a"),
                                               {"bob", "pw"}));
    EXPECT_EQ(Controller::savedCredential(keychain, url("http://media.example.com:8080/b.mp4")),
              (Credential{"bob", "pw"}));
    // Without a port, http means 80, and the password was saved for 8080.
    EXPECT_FALSE(Controller::savedCredential(keychain, url("http://media.example.com/b.mp4")));

    // Saving again replaces the password of that account.
    ASSERT_NO_THROW(Controller::saveCredential(keychain, url("http://media.example.com:8080/a"),
                                               {"bob", "new"}));
    EXPECT_EQ(
        Controller::savedCredential(keychain, url("http://media.example.com:8080/a"))->password,
        "new");
    // No user name, nothing saved.
    Controller::saveCredential(keychain, url("http://other.example.com/a"), {"", "pw"});
    EXPECT_FALSE(Controller::savedCredential(keychain, url("http://other.example.com/a")));
}

// Destroys the shared panel after a test, before the base class takes down what it set up, so the
// next test starts with a new one.
class OpenURLWindowSavedPasswordTest : public testing::OpenURLWindowTestBase {
  protected:
    void TearDown() override {
        OpenURLWindow::destroyShared();
        OpenURLWindowTestBase::TearDown();
    }
};

TEST_F(OpenURLWindowSavedPasswordTest, ARememberedPasswordIsFilledInNextTime) {
    const QString address = "http://panel.example.com:8080/live.m3u8";
    OpenURLWindow& window = OpenURLWindow::shared();
    window.showForMenu(false);
    type(window.urlField(), address);
    QTest::keyClicks(window.usernameField(), "ann");
    QTest::keyClicks(window.passwordField(), "s3cret");
    window.rememberPasswordCheckBox()->setChecked(true);
    QTest::mouseClick(window.openButton(), Qt::LeftButton);
    // The save runs apart from the click, so it has to be finished before the panel looks for the
    // password.
    finishKeyringWork(window);

    // Showing the panel again empties its fields, so what is found in them below can only have
    // come from the keyring.
    window.showForMenu(false);
    type(window.urlField(), address);
    // The order matters: the lookup starts once the typed address has settled, and only then is
    // there keyring work to finish.
    settle();
    finishKeyringWork(window);
    EXPECT_EQ(window.usernameField()->text(), "ann");
    EXPECT_EQ(window.passwordField()->text(), "s3cret");
    // A refused save would have raised an alert.
    EXPECT_TRUE(alerts.empty());
}

}  // namespace
}  // namespace mirl
