/*
 * Checks two separate pieces of URL handling, both as plain text in and result out, with no player
 * or window involved. The first tests cover `URLSchemeRequest::parse`: which texts open something,
 * which flags and properties they carry, and which properties are refused. The last one covers how
 * `OpenURLWindowController` tells a direct media address from a web page.
 */
#include "app/url_scheme_request.h"

#include <gtest/gtest.h>

#include "app/open_url_window_controller.h"

namespace mirl {
namespace {

using Kind = URLSchemeRequest::Kind;
using Properties = std::vector<std::pair<std::string, std::string>>;

TEST(URLSchemeRequestTest, ReadsTheApplicationScheme) {
    // The defaults equal those of an untouched request, so a row spells out only the fields it
    // expects to differ.
    struct Case {
        std::string text;
        Kind kind;
        std::string url;
        bool newWindow = false;
        bool fullScreen = false;
        Properties properties = {};
    };
    // The "url" value may come escaped or plain, since ":" and "/" do not split a query. The two
    // rows with swapped volume and mute pin the URL order, which a sorted container would lose.
    // The rows expecting `none` each lack something: the query, a non-empty "url" item, or a known
    // host.
    const std::vector<Case> cases = {
        {"mirl://open?url=file%3A%2F%2F%2Ftmp%2Fa.mp4", Kind::open, "file:///tmp/a.mp4"},
        {"mirl://weblink?url=https://example.com/a.mp4", Kind::open, "https://example.com/a.mp4"},
        {"mirl://open?url=a&new_window=1", Kind::open, "a", true},
        {"mirl://open?url=a&new_window=true", Kind::open, "a", false},
        {"mirl://open?url=a&full_screen=1", Kind::open, "a", false, true},
        {"mirl://open?url=a&full_screen=yes", Kind::open, "a", false, false},
        {"mirl://open?url=a&playback_volume=30&playback_mute=yes",
         Kind::open,
         "a",
         false,
         false,
         {{"volume", "30"}, {"mute", "yes"}}},
        {"mirl://open?url=a&playback_mute=yes&playback_volume=30",
         Kind::open,
         "a",
         false,
         false,
         {{"mute", "yes"}, {"volume", "30"}}},
        // "+" stays as it is; a lone name and "playback_" alone are skipped.
        {"mirl://open?url=a+b&playback_&playback_volume&other=1", Kind::open, "a+b"},
        {"mirl://open", Kind::none, ""},
        {"mirl://open?", Kind::none, ""},
        {"mirl://open?new_window=1", Kind::none, ""},
        {"mirl://open?url=", Kind::none, ""},
        {"mirl://play?url=a", Kind::none, ""},
        // The scheme is compared as written.
        {"MIRL://open?url=a", Kind::typedText, "MIRL://open?url=a"},
        {"https://example.com/a.mp4", Kind::typedText, "https://example.com/a.mp4"},
        {"/tmp/a.mp4", Kind::typedText, "/tmp/a.mp4"},
    };
    for (const auto& c : cases) {
        const auto request = URLSchemeRequest::parse(c.text);
        // The text is added to each message because all rows share these lines, and a failed
        // expectation lets the remaining rows run.
        EXPECT_EQ(request.kind, c.kind) << c.text;
        EXPECT_EQ(request.url, c.url) << c.text;
        EXPECT_EQ(request.newWindow, c.newWindow) << c.text;
        EXPECT_EQ(request.fullScreen, c.fullScreen) << c.text;
        EXPECT_EQ(request.playbackProperties, c.properties) << c.text;
    }
}

TEST(URLSchemeRequestTest, RefusesPropertiesOutsideTheAllowList) {
    const auto request = URLSchemeRequest::parse(
        "mirl://open?url=a&playback_save-position-on-quit=no&playback_volume=10"
        "&playback_resume-playback=no&playback_http-header-fields=X:1");
    // The allowed volume sits between refused items, so this also shows that a refusal does not
    // end the reading of later ones.
    EXPECT_EQ(request.playbackProperties, (Properties{{"volume", "10"}}));
    EXPECT_EQ(request.refusedProperties,
              (std::vector<std::string>{"save-position-on-quit", "resume-playback",
                                        "http-header-fields"}));
}

TEST(URLSchemeRequestTest, TakesEitherOfTwoURLItems) {
    const auto request = URLSchemeRequest::parse("mirl://open?url=a&url=b");
    EXPECT_EQ(request.kind, Kind::open);
    // Accepts both values on purpose, leaving open which of the repeated items wins; only an empty
    // or joined result would fail.
    EXPECT_TRUE(request.url == "a" || request.url == "b");
}

TEST(OpenURLWindowControllerTest, TellsDirectMediaFromWebPages) {
    // Upper case in the scheme and extension must not matter. An extension alone does not decide
    // either: the http ".mkv" and ".webm" rows are false, and so is a Bilibili address ending in
    // ".mp4" when it carries a video ID. The host alone does not decide: "/a.mp4" on the same host
    // is direct.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"HTTPS://example.com/live/INDEX.M3U8", true},
        {"https://example.com/watch?v=abc", false},
        {"rtsp://camera/stream", true},
        {"srt://host:9000", true},
        {"data:video/mp4;base64,AAAA", true},
        {"http://example.com/a.mkv", false},
        {"http://example.com/a.webm", false},
        {"file:///tmp/a.xyz", true},
        {"https://www.bilibili.com/video/BV1xx411c7mD.mp4", false},
        {"https://www.bilibili.com/video/av170001", false},
        {"https://b23.tv/abc.mp4", false},
        {"https://www.bilibili.com/a.mp4", true},
    };
    for (const auto& [text, direct] : cases) {
        const auto url = URL::parse(text);
        // An assertion rather than an expectation, because the next line dereferences `url`.
        ASSERT_TRUE(url) << text;
        EXPECT_EQ(OpenURLWindowController::isLikelyDirectMedia(*url), direct) << text;
    }
}

}  // namespace
}  // namespace mirl
