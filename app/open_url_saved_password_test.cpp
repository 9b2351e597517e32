// Saved passwords of the Open URL panel against a real keyring: found again
// for the same scheme, host and effective port, never for another.
#include <gtest/gtest.h>

#include "app/open_url_window_controller.h"
#include "platform/keychain/keychain.h"

namespace mirl {
namespace {

using Controller = OpenURLWindowController;
using Credential = platform::http::NetworkCredential;

URL url(const char* text) { return *URL::parse(text); }

TEST(OpenURLSavedPasswordTest, APasswordIsOfferedOnlyToItsSchemeHostAndPort) {
    const platform::keychain::Keychain keychain;
    ASSERT_TRUE(Controller::saveCredential(keychain, url("https://media.example.com/watch"),
                                           {"ann", "s3cret"}));
    EXPECT_EQ(Controller::savedCredential(keychain, url("https://media.example.com:443/other")),
              (Credential{"ann", "s3cret"}));
    for (const char* other : {"http://media.example.com/watch", "https://media.example.com:8443/",
                              "https://cdn.example.com/watch"}) {
        EXPECT_FALSE(Controller::savedCredential(keychain, url(other))) << other;
    }

    ASSERT_TRUE(Controller::saveCredential(keychain, url("http://media.example.com:8080/a"),
                                           {"bob", "pw"}));
    EXPECT_EQ(Controller::savedCredential(keychain, url("http://media.example.com:8080/b.mp4")),
              (Credential{"bob", "pw"}));
    EXPECT_FALSE(Controller::savedCredential(keychain, url("http://media.example.com/b.mp4")));

    // Saving again replaces the password of that account.
    ASSERT_TRUE(Controller::saveCredential(keychain, url("http://media.example.com:8080/a"),
                                           {"bob", "new"}));
    EXPECT_EQ(
        Controller::savedCredential(keychain, url("http://media.example.com:8080/a"))->password,
        "new");
    // No user name, nothing saved.
    EXPECT_FALSE(
        Controller::saveCredential(keychain, url("http://other.example.com/a"), {"", "pw"}));
}

}  // namespace
}  // namespace mirl
