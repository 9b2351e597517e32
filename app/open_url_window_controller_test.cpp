// What the Open URL panel makes of what is typed: the "http://" prefix,
// cleaned pastes, and credentials that never stay inside the URL.
#include "app/open_url_window_controller.h"

#include <gtest/gtest.h>

namespace mirl {
namespace {

using Credential = platform::http::NetworkCredential;
using State = OpenURLWindowController::FieldState;

TEST(OpenURLWindowControllerTest, GetURLTable) {
    struct Case {
        const char* text;
        const char* user;
        const char* password;
        std::optional<std::string> url;
        bool hasScheme;
        std::optional<Credential> credential;
    };
    for (const Case& c : std::vector<Case>{
             {"", "", "", std::nullopt, false, std::nullopt},
             {"example.com/movie.mp4", "", "", "http://example.com/movie.mp4", false, std::nullopt},
             {"https://example.com/a/../b.mp4", "", "", "https://example.com/b.mp4", true,
              std::nullopt},
             // A paste with a line break, spaces and a zero-width space.
             {"https://exa mple.com/\nlive\u200b.m3u8", "", "", "https://example.com/live.m3u8",
              true, std::nullopt},
             {"http://example.com/a.mp4", "ann", "s3cret", "http://example.com/a.mp4", true,
              Credential{"ann", "s3cret"}},
             // A password without a user name is dropped.
             {"http://example.com/a.mp4", "", "s3cret", "http://example.com/a.mp4", true,
              std::nullopt},
             // User information typed into the address is split off.
             {"http://bob:pw@example.com:8080/a.mp4", "", "", "http://example.com:8080/a.mp4", true,
              Credential{"bob", "pw"}},
             // The fields win over the address's own.
             {"http://bob:pw@example.com/a.mp4", "ann", "", "http://example.com/a.mp4", true,
              Credential{"ann", ""}},
         }) {
        SCOPED_TRACE(c.text);
        const auto result = OpenURLWindowController::getURL(c.text, c.user, c.password);
        EXPECT_EQ(result.url ? std::optional(result.url->absoluteString()) : std::nullopt, c.url);
        EXPECT_EQ(result.hasScheme, c.hasScheme);
        EXPECT_EQ(result.credential, c.credential);
    }
}

TEST(OpenURLWindowControllerTest, ValidationWhileTyping) {
    struct Case {
        const char* text;
        State state;
        bool showsPrefix;
        // What a valid address makes, for the saved-password lookup.
        std::optional<std::string> url;
    };
    for (const Case& c : std::vector<Case>{
             {"", State::empty, false, std::nullopt},
             {"example.com/a.mp4", State::valid, true, "http://example.com/a.mp4"},
             {"https://bob:pw@example.com/a", State::valid, false, "https://example.com/a"},
             {"file:///tmp/a.mp4", State::invalid, false, std::nullopt},
             {"http://", State::invalid, false, std::nullopt}}) {
        const auto validation = OpenURLWindowController::validate(c.text);
        EXPECT_EQ(validation.state, c.state) << c.text;
        EXPECT_EQ(validation.showsPrefix, c.showsPrefix) << c.text;
        EXPECT_EQ(validation.url ? std::optional(validation.url->absoluteString()) : std::nullopt,
                  c.url)
            << c.text;
    }
}

}  // namespace
}  // namespace mirl
