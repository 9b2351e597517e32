#include "foundation/keychain_access.h"

#include <gtest/gtest.h>

namespace mirl {
namespace {

using Error = KeychainAccess::KeychainError;
const auto& service = KeychainAccess::ServiceName::httpAuth;

// Runs on a private session bus with its own unlocked keyring.
TEST(KeychainAccessTest, ReadsWritesAndUpdatesOnlyTheSameAccount) {
    EXPECT_EQ(service().rawValue, "Mirl Saved HTTP Password");
    try {
        KeychainAccess::read(std::nullopt, service(), "media.example", 8443);
        FAIL() << "expected noResult";
    } catch (const Error& error) {
        EXPECT_EQ(error.code(), Error::Code::noResult);
    }

    KeychainAccess::write("alice", "first", service(), "media.example", 8443);
    EXPECT_EQ(KeychainAccess::read(std::nullopt, service(), "media.example", 8443),
              (KeychainAccess::Credentials{"alice", "first"}));

    // Same account: the password changes.
    KeychainAccess::write("alice", "second", service(), "media.example", 8443);
    EXPECT_EQ(KeychainAccess::read("alice", service(), "media.example", 8443).password, "second");

    // Another account of the same host and port is a second item, and
    // updating it leaves the first account alone.
    KeychainAccess::write("bob", "bobs", service(), "media.example", 8443);
    KeychainAccess::write("bob", "bobs2", service(), "media.example", 8443);
    EXPECT_EQ(KeychainAccess::read("alice", service(), "media.example", 8443).password, "second");
    EXPECT_EQ(KeychainAccess::read("bob", service(), "media.example", 8443).password, "bobs2");
}

TEST(KeychainAccessTest, GenericAndInternetPasswordsDoNotMix) {
    KeychainAccess::write("carol", "generic", service(), std::nullopt, std::nullopt);
    KeychainAccess::write("carol", "port-only", service(), std::nullopt, 8080);
    EXPECT_EQ(KeychainAccess::read("carol", service(), std::nullopt, std::nullopt).password,
              "generic");
    EXPECT_EQ(KeychainAccess::read("carol", service(), std::nullopt, 8080).password, "port-only");
}

}  // namespace
}  // namespace mirl
