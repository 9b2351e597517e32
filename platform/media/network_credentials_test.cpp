// Credentials beside URLs: which requests get them, and that the server of
// those requests (and only it) receives them, escaped so no ':' or '@' in a
// password changes where a request goes.
#include "platform/http/network_credentials.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/media/asset.h"
#include "platform/media/testing/loopback_http_server.h"
#include "platform/media/testing/test_media.h"

namespace mirl::platform::media {
namespace {

using platform::http::NetworkCredential;
using platform::http::NetworkCredentials;
using ::testing::HasSubstr;
using ::testing::Not;

class NetworkCredentialsTest : public ::testing::Test {
  protected:
    void TearDown() override { NetworkCredentials::removeAll(); }
};

TEST_F(NetworkCredentialsTest, OriginsUseTheEffectivePortAndOnlyHTTP) {
    struct Case {
        const char* url;
        std::optional<std::string> origin;
    };
    for (const Case& c : std::vector<Case>{
             {"http://Media.Example.com/a.mp4", "http://media.example.com:80"},
             {"https://media.example.com/a.m3u8?x=1", "https://media.example.com:443"},
             {"https://media.example.com:8443/a", "https://media.example.com:8443"},
             {"HTTP://u:p@media.example.com:8080", "http://media.example.com:8080"},
             {"http://[::1]:9000/a", "http://[::1]:9000"},
             // The port as a number: the same server however it is written.
             {"http://media.example.com:080/a", "http://media.example.com:80"},
             {"http://media.example.com:x/a", std::nullopt},
             {"rtsp://media.example.com/a", std::nullopt},
             {"file:///tmp/a.mp4", std::nullopt},
             {"not a url", std::nullopt},
         }) {
        EXPECT_EQ(NetworkCredentials::originKey(c.url), c.origin) << c.url;
    }
}

TEST_F(NetworkCredentialsTest, OnlyTheExactOriginGetsTheCredential) {
    NetworkCredentials::set("https://media.example.com/watch", {"ann", "s3cret"});
    EXPECT_EQ(NetworkCredentials::forURL("https://media.example.com:443/other.m3u8"),
              (NetworkCredential{"ann", "s3cret"}));
    for (const char* other : {"http://media.example.com/watch", "https://media.example.com:8443/",
                              "https://cdn.example.com/watch", "https://example.com/"}) {
        EXPECT_FALSE(NetworkCredentials::forURL(other)) << other;
        EXPECT_EQ(NetworkCredentials::authenticatedURL(other), other);
    }
}

TEST_F(NetworkCredentialsTest, TheRequestURLCarriesThemEscaped) {
    NetworkCredentials::set("http://media.example.com:8080/", {"ann@home", "p@ss:w/rd"});
    EXPECT_EQ(NetworkCredentials::authenticatedURL("http://media.example.com:8080/a.mp4"),
              "http://ann%40home:p%40ss%3Aw%2Frd@media.example.com:8080/a.mp4");
    // User information typed into the URL is replaced, not doubled.
    EXPECT_EQ(NetworkCredentials::authenticatedURL("http://old:x@media.example.com:8080/a"),
              "http://ann%40home:p%40ss%3Aw%2Frd@media.example.com:8080/a");
    NetworkCredentials::set("http://media.example.com:8080/", {"ann", ""});
    EXPECT_EQ(NetworkCredentials::authenticatedURL("http://media.example.com:8080/a"),
              "http://ann@media.example.com:8080/a");
}

// The login goes out only when the server asks for it, in the scheme it
// asks for: a server that wants Digest never sees the password itself, and
// one that asks for nothing never sees the login at all.
TEST_F(NetworkCredentialsTest, TheServerReceivesTheLoginInTheSchemeItAsksFor) {
    struct Case {
        std::string challenge;
        std::string answer;
    };
    for (const Case& c : std::vector<Case>{
             // base64("ann@home:p@ss:w/rd")
             {"Basic realm=\"t\"", "Authorization: Basic YW5uQGhvbWU6cEBzczp3L3Jk"},
             {"Digest realm=\"t\", nonce=\"n0\", qop=\"auth\", algorithm=MD5",
              "Authorization: Digest username=\"ann@home\""},
             {"", ""},
         }) {
        SCOPED_TRACE(c.challenge);
        testing::LoopbackHttpServer server(testing::testMediaDirectory());
        if (!c.challenge.empty()) server.challenge(c.challenge);
        const std::string url = server.url("basic.mp4");
        NetworkCredentials::set(url, {"ann@home", "p@ss:w/rd"});
        auto [info, error] = Asset::make(url)->loadInfoSynchronously();
        ASSERT_FALSE(error) << error->description();
        const std::vector<std::string> heads = server.requestHeads();
        ASSERT_FALSE(heads.empty());
        EXPECT_THAT(heads.front(), Not(HasSubstr("Authorization")));
        for (std::size_t i = 1; i < heads.size(); ++i) {
            EXPECT_THAT(heads[i], HasSubstr(c.answer.empty() ? "GET" : c.answer));
            EXPECT_THAT(heads[i], Not(HasSubstr("%40")));
        }
        for (const auto& head : heads) {
            if (c.challenge.starts_with("Basic")) continue;
            EXPECT_THAT(head, Not(HasSubstr("Basic ")));
            if (c.answer.empty()) {
                EXPECT_THAT(head, Not(HasSubstr("Authorization")));
            }
        }
        NetworkCredentials::removeAll();
    }
}

}  // namespace
}  // namespace mirl::platform::media
