/*
 * Exercises Keychain against a real Secret Service, so a session bus, a running service and a
 * default collection that can be unlocked are needed. The fixture builds items and queries under a
 * service name of its own for each test, and the tests check results by reading back through find.
 * Items are left behind at the end, so the keyring has to start out empty: on a second run over
 * the same one, add would throw duplicateItem. One helper goes round Keychain and writes through
 * libsecret directly, to produce items that add would not make.
 */
#include "platform/keychain/keychain.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <string>

namespace mirl::platform::keychain {
namespace {

// Every test works in a service of its own, so the cases share one
// throw-away keyring without seeing each other's items.
class KeychainTest : public ::testing::Test {
  protected:
    // The running test's name makes the service unique; two tests with the same name would share
    // items.
    void SetUp() override {
        service_ = std::string("Mirl Saved HTTP Password ") +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    // Leaves the protocol absent; the test about protocols builds its items and queries by hand.
    KeychainItem item(const std::string& account, std::optional<std::string> server,
                      std::optional<int> port) const {
        return {service_, account, std::move(server), port, std::nullopt};
    }
    KeychainQuery query(std::optional<std::string> account, std::optional<std::string> server,
                        std::optional<int> port) const {
        return {service_, std::move(account), std::move(server), port, std::nullopt};
    }

    Keychain keychain_;
    std::string service_;
};

TEST_F(KeychainTest, NothingSavedIsNotFound) {
    // The first query has a server and port and looks among internet passwords, the second among
    // generic ones. Nothing found has to be an empty result and not an exception.
    EXPECT_EQ(keychain_.find(query(std::nullopt, "media.example", 443)), std::nullopt);
    EXPECT_EQ(keychain_.find(query("alice", std::nullopt, std::nullopt)), std::nullopt);
}

TEST_F(KeychainTest, AddedItemReadsBackWithoutAnAccount) {
    keychain_.add(item("alice", "media.example", 8080), "s3cret");
    // The query gives no account, so the account in the result can come just from the stored
    // attributes.
    auto found = keychain_.find(query(std::nullopt, "media.example", 8080));
    ASSERT_TRUE(found.has_value());
    // Compares the whole item, which also shows that the port came back from its text form as a
    // number and that the absent protocol stayed absent.
    EXPECT_EQ(found->item, item("alice", "media.example", 8080));
    EXPECT_EQ(found->password, "s3cret");
    // Another port or host is another item.
    EXPECT_EQ(keychain_.find(query(std::nullopt, "media.example", 8081)), std::nullopt);
    EXPECT_EQ(keychain_.find(query(std::nullopt, "other.example", 8080)), std::nullopt);
    // A query without a port matches any port of the host.
    EXPECT_TRUE(keychain_.find(query("alice", "media.example", std::nullopt)).has_value());
}

TEST_F(KeychainTest, AddingTheSameItemTwiceIsRefused) {
    keychain_.add(item("alice", "media.example", 80), "one");
    try {
        keychain_.add(item("alice", "media.example", 80), "two");
        // Reached when the second add does not throw; without it the test would pass even though a
        // duplicate was accepted.
        FAIL() << "duplicate added";
    } catch (const KeychainError& error) {
        EXPECT_EQ(error.code(), KeychainError::Code::duplicateItem);
    }
    // The refused add must leave the first password in place.
    EXPECT_EQ(keychain_.find(query("alice", "media.example", 80))->password, "one");
}

TEST_F(KeychainTest, UpdateChangesOnlyTheSameAccount) {
    // The two items differ in nothing but the account, so an update that matched by server and
    // port would change both.
    keychain_.add(item("alice", "media.example", 443), "alice-old");
    keychain_.add(item("bob", "media.example", 443), "bob-old");
    EXPECT_TRUE(keychain_.update(item("alice", "media.example", 443), "alice-new"));
    EXPECT_EQ(keychain_.find(query("alice", "media.example", 443))->password, "alice-new");
    EXPECT_EQ(keychain_.find(query("bob", "media.example", 443))->password, "bob-old");
    // No item for this account: nothing changes and nothing is added.
    EXPECT_FALSE(keychain_.update(item("carol", "media.example", 443), "x"));
    EXPECT_EQ(keychain_.find(query("carol", "media.example", 443)), std::nullopt);
}

TEST_F(KeychainTest, GenericAndInternetPasswordsAreKeptApart) {
    keychain_.add(item("alice", std::nullopt, std::nullopt), "generic");
    // A port without a server is enough to make an internet password.
    keychain_.add(item("alice", std::nullopt, 8080), "port only");
    // The port-only item also carries this service and account, so the class alone keeps it out of
    // this query.
    auto generic = keychain_.find(query("alice", std::nullopt, std::nullopt));
    ASSERT_TRUE(generic.has_value());
    EXPECT_EQ(generic->password, "generic");
    EXPECT_FALSE(generic->item.isInternetPassword());
    auto internet = keychain_.find(query("alice", std::nullopt, 8080));
    ASSERT_TRUE(internet.has_value());
    EXPECT_EQ(internet->password, "port only");
    EXPECT_TRUE(internet->item.isInternetPassword());
    // Updating the generic item leaves the internet one alone.
    EXPECT_TRUE(keychain_.update(item("alice", std::nullopt, std::nullopt), "generic 2"));
    EXPECT_EQ(keychain_.find(query("alice", std::nullopt, 8080))->password, "port only");
}

TEST_F(KeychainTest, PasswordsKeepEveryCharacter) {
    // Holds spaces and UTF-8 sequences of two, three and four bytes, so a loss at any of these
    // lengths would show.
    const std::string unicode = "p\xc3\xa4ss w\xc3\xb6rd \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x94\x91";
    keychain_.add(item("unicode", "media.example", 1), unicode);
    // An empty password is a valid secret and must read back as empty text, not as unexpectedData.
    keychain_.add(item("empty", "media.example", 2), "");
    EXPECT_EQ(keychain_.find(query("unicode", "media.example", 1))->password, unicode);
    EXPECT_EQ(keychain_.find(query("empty", "media.example", 2))->password, "");
}

TEST_F(KeychainTest, ProtocolIsPartOfTheItem) {
    KeychainItem https{service_, "alice", "media.example", 443, "https"};
    keychain_.add(https, "tls");
    // Differs from the stored item in the protocol alone.
    KeychainQuery plain{service_, "alice", "media.example", 443, "http"};
    EXPECT_EQ(keychain_.find(plain), std::nullopt);
    KeychainQuery secure{service_, "alice", "media.example", 443, "https"};
    EXPECT_EQ(keychain_.find(secure)->item, https);
}

TEST_F(KeychainTest, RemoveDeletesTheMatchingItems) {
    keychain_.add(item("alice", "media.example", 443), "a");
    keychain_.add(item("bob", "media.example", 443), "b");
    EXPECT_EQ(keychain_.remove(query("alice", "media.example", 443)), 1);
    EXPECT_EQ(keychain_.find(query("alice", "media.example", 443)), std::nullopt);
    EXPECT_TRUE(keychain_.find(query("bob", "media.example", 443)).has_value());
    // Without account and port the query is wider, but alice's item is already gone, so it counts
    // just bob's. The repeat gives 0 and does not throw.
    EXPECT_EQ(keychain_.remove(query(std::nullopt, "media.example", std::nullopt)), 1);
    EXPECT_EQ(keychain_.remove(query(std::nullopt, "media.example", std::nullopt)), 0);
}

// Stores an item the way another program might, with any attributes and
// secret bytes.
void storeForeignItem(const std::string& service, const char* account, const std::string& secret) {
    SecretSchema schema{};
    // Must equal the name in keychain.cpp's schema, since the name takes part in matching;
    // otherwise find would not see the item and the test would get no error.
    schema.name = "com.quorvant.mirl.Password";
    schema.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[1] = {"class", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[2] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    // Created without free functions, so the table only borrows its strings. The const_casts are
    // there for the parameter type; the strings have to live until the store call returns.
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("service"),
                        const_cast<char*>(service.c_str()));
    g_hash_table_insert(attributes, const_cast<char*>("class"), const_cast<char*>("generic"));
    // A null account leaves the attribute out altogether, which differs from storing an empty one.
    if (account != nullptr) {
        g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>(account));
    }
    // The explicit size keeps NUL bytes in the secret.
    SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()),
                                          "application/octet-stream");
    GError* error = nullptr;
    secret_password_storev_binary_sync(&schema, attributes, SECRET_COLLECTION_DEFAULT, "foreign",
                                       value, nullptr, &error);
    secret_value_unref(value);
    g_hash_table_unref(attributes);
    // A failed ASSERT leaves just this helper, and the calling test goes on. The message is read
    // only on failure, when error is not null.
    ASSERT_EQ(error, nullptr) << error->message;
}

TEST_F(KeychainTest, ForeignItemsGiveUnexpectedData) {
    // Returns the code that find throws. When find returns normally the result is failed, which
    // differs from the expected code and so makes the check fail.
    auto failure = [&](const KeychainQuery& query) {
        try {
            keychain_.find(query);
        } catch (const KeychainError& error) {
            return error.code();
        }
        return KeychainError::Code::failed;
    };
    // The length is given because the last byte is NUL and would otherwise end the string early.
    // 0xff never occurs in UTF-8, so readItem rejects the secret.
    storeForeignItem(service_, "binary", std::string("\xff\xfe\x00", 3));
    EXPECT_EQ(failure(query("binary", std::nullopt, std::nullopt)),
              KeychainError::Code::unexpectedData);
    // Uses another service, because a query without an account under service_ would also match the
    // binary item and could fail for that reason instead.
    storeForeignItem(service_ + " no account", nullptr, "text");
    EXPECT_EQ(
        failure({service_ + " no account", std::nullopt, std::nullopt, std::nullopt, std::nullopt}),
        KeychainError::Code::unexpectedData);
}

}  // namespace
}  // namespace mirl::platform::keychain
