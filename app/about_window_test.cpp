// The About window tells what this build is: its version, the libraries it
// runs on, development-build details only for development builds, and an
// introduction that names nothing this build is not.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>

#include "app/about_window_controller.h"

namespace mirl {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// merge keeps the entries already present, so `extra` can add keys but cannot replace the four
// given here: passing another "CFBundleVersion" would still leave 345.
InfoDictionary build(std::map<std::string, std::string> extra) {
    std::map<std::string, std::string> values{{"CFBundleShortVersionString", "1.2"},
                                              {"CFBundleVersion", "345"},
                                              {"CFBundleIdentifier", "com.quorvant.mirl"},
                                              {"NSHumanReadableCopyright", "Copyright notice"}};
    values.merge(extra);
    return InfoDictionary(std::move(values));
}

// Made-up versions, so the expected texts do not depend on the libraries installed.
const AboutWindowContent::LibraryVersions versions{"FFmpeg 5.1.6 (libavformat 59.27.100)", "6.4.2",
                                                   "OpenSSL 3.0.15 3 Sep 2024"};

// Ignores its argument, which keeps locale and time zone out of the expectations.
std::string fixedDate(std::chrono::system_clock::time_point) { return "27 Dec 2026, 10:00"; }

// Each row gives a build's keys and the title they should yield. Release and beta rows carry a
// date and a commit yet expect nothing, a nightly without a commit loses its details, and a debug
// build gets them only once a branch is present. The commit "0123456789abcdef" is expected to be
// cut to its first seven characters, "0123456".
TEST(AboutWindowContentTest, DevelopmentDetailsFollowTheBuildType) {
    struct Case {
        std::map<std::string, std::string> keys;
        std::optional<std::string> title;
    };
    const std::string date = "2026-12-27T10:00:00Z";
    const std::string commit = "0123456789abcdef";
    // The prefix is the bundle identifier that build() sets, followed by ".build."; the two have
    // to agree for the keys to be found.
    const auto key = [](const std::string& name) { return "com.quorvant.mirl.build." + name; };
    for (const Case& c : std::vector<Case>{
             {{{key("configuration"), "Release"}, {key("date"), date}, {key("commit"), commit}},
              std::nullopt},
             {{{key("configuration"), "Beta"}, {key("date"), date}, {key("commit"), commit}},
              std::nullopt},
             {{{key("configuration"), "Nightly"}, {key("date"), date}, {key("commit"), commit}},
              "NIGHTLY 0123456"},
             // A missing or unknown configuration counts as a nightly.
             {{{key("date"), date}, {key("commit"), commit}}, "NIGHTLY 0123456"},
             {{{key("configuration"), "Other"}, {key("date"), date}, {key("commit"), commit}},
              "NIGHTLY 0123456"},
             {{{key("configuration"), "Nightly"}, {key("date"), date}}, std::nullopt},
             {{{key("configuration"), "Debug"}, {key("date"), date}, {key("commit"), commit}},
              std::nullopt},
             {{{key("configuration"), "Debug"},
               {key("date"), date},
               {key("commit"), commit},
               {key("branch"), "main"}},
              "main 0123456"},
         }) {
        const AboutWindowContent content =
            AboutWindowContent::make(build(c.keys), versions, fixedDate);
        // Prints the row's keys with a failure, since all rows share the same expectations.
        SCOPED_TRACE(::testing::PrintToString(c.keys));
        EXPECT_EQ(content.buildTitle, c.title);
        // The date has no column of its own: it must be there exactly when the title is.
        EXPECT_EQ(content.buildDate.has_value(), c.title.has_value());
        if (content.buildDate) {
            EXPECT_EQ(*content.buildDate, "27 Dec 2026, 10:00");
        }
    }
}

TEST(AboutWindowContentTest, TheTextsDescribeThisBuildOnLinux) {
    const AboutWindowContent content = AboutWindowContent::make(build({}), versions, fixedDate);
    EXPECT_EQ(content.versionText, "1.2 Build 345");
    EXPECT_EQ(content.playbackEngineText, "FFmpeg 5.1.6 (libavformat 59.27.100)");
    EXPECT_EQ(content.frameworkText, "Qt 6.4.2, OpenSSL 3.0.15 3 Sep 2024");
    std::string intro;
    // Joined first, so that the checks also cover words that would span two pieces.
    for (const auto& piece : content.intro) intro += piece.text;
    EXPECT_THAT(intro, HasSubstr("privacy-first video player for Linux"));
    for (const char* absent : {"macOS", "Mac", "Apple", "AVFoundation", "WKWebView"}) {
        EXPECT_THAT(intro, Not(HasSubstr(absent))) << absent;
    }
    EXPECT_EQ(content.intro.back().text, "Copyright notice");
    // build({}) names no website, so there is no page to link to.
    EXPECT_EQ(content.productPage, std::nullopt);
}

TEST(AboutWindowContentTest, ABuildWithASiteLinksItsPage) {
    using Style = AboutWindowContent::IntroPiece::Style;
    const AboutWindowContent content = AboutWindowContent::make(
        build({{"MirlWebsiteURL", "https://mirl.example/player"}}), versions, fixedDate);
    EXPECT_EQ(content.productPage, "https://mirl.example/player");
    // An assertion rather than an expectation: the lines below index up to 4 and would read past
    // the end of a shorter list.
    ASSERT_EQ(content.intro.size(), 5u);
    EXPECT_EQ(content.intro[2],
              (AboutWindowContent::IntroPiece{Style::secondary, "Website: ", {}}));
    EXPECT_EQ(content.intro[3],
              (AboutWindowContent::IntroPiece{Style::link, "https://mirl.example/player\n\n",
                                              "https://mirl.example/player"}));
    EXPECT_EQ(content.intro[4].text, "Copyright notice");
}

// One window is filled four times after the fill in its constructor, so the case also covers going
// from one content to the next: details hidden for a release, back for a nightly, then a link.
TEST(AboutWindowControllerTest, TheWindowShowsTheRunningLibrariesAndHidesReleaseDetails) {
    int argc = 1;
    char name[] = "about_window_test";
    char* argv[] = {name, nullptr};
    // Must exist before any widget and outlive the window, which is destroyed first because it is
    // declared later. QApplication keeps a reference to argc, so argc and argv have to outlive it
    // too.
    QApplication application(argc, argv);
    AboutWindowController window;
    window.fill(AboutWindowController::currentContent());
    EXPECT_THAT(window.playbackEngineLabel()->text().toStdString(), HasSubstr("FFmpeg "));
    EXPECT_THAT(window.frameworkLabel()->text().toStdString(), HasSubstr(qVersion()));
    EXPECT_THAT(window.frameworkLabel()->text().toStdString(), HasSubstr("OpenSSL 3"));
    EXPECT_THAT(window.detailTextView()->toPlainText().toStdString(),
                HasSubstr("Privacy Mode is on by default."));
    // Position 0 means the view was moved back to the top after the text was inserted.
    EXPECT_EQ(window.detailTextView()->textCursor().position(), 0);

    window.fill(AboutWindowContent::make(
        build({{"com.quorvant.mirl.build.configuration", "Release"}}), versions, fixedDate));
    // isHidden() tells whether the widget itself was hidden. isVisible() would be false for every
    // widget here, as the window is never shown.
    EXPECT_TRUE(window.buildDateLabel()->isHidden());
    EXPECT_TRUE(window.buildBranchButton()->isHidden());
    // No configuration is given, so this counts as a nightly, and the button hidden by the
    // previous fill has to return.
    window.fill(
        AboutWindowContent::make(build({{"com.quorvant.mirl.build.date", "2026-12-27T10:00:00Z"},
                                        {"com.quorvant.mirl.build.commit", "abcdef0123"}}),
                                 versions, fixedDate));
    EXPECT_FALSE(window.buildBranchButton()->isHidden());
    EXPECT_EQ(window.buildBranchButton()->text(), "NIGHTLY abcdef0");

    window.fill(AboutWindowContent::make(build({{"MirlWebsiteURL", "https://mirl.example/player"}}),
                                         versions, fixedDate));
    // Plain text would show the address even without a link; only the HTML proves that the anchor
    // was set.
    EXPECT_THAT(window.detailTextView()->toHtml().toStdString(),
                HasSubstr("href=\"https://mirl.example/player\""));
}

}  // namespace
}  // namespace mirl
