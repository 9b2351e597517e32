/*
 * Checks the matcher against real files in a temporary folder, and its helpers through tables of
 * cases. Each fixture test creates the files it needs with touch, adjusts settings_ and calls
 * match, which passes those settings explicitly so that the stored preferences play no part.
 * Expected paths are built from the same root, so they compare as plain strings. The tests at the
 * end cover the tilde lookup, the raw action values and the name order that the matcher relies on.
 */
#include "subtitles/local_subtitle_matcher.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "subtitles/finder_name_order.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using SubtitlePreferences::AutoLoadAction;

class LocalSubtitleMatcherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep tests running at the same time out of each other's
        // folders.
        root_ = fs::path(::testing::TempDir()) /
                ("local-matcher-" + std::to_string(::getpid()) + "-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted run may have left under the same name, since a stray file
        // would change the matches.
        fs::remove_all(root_);
        fs::create_directories(root_);
        // The home folder lies inside the test root, so "~/" entries never reach the real one.
        settings_.homeFolder = (root_ / "home").string();
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string touch(const std::string& relative) {
        const fs::path file = root_ / relative;
        fs::create_directories(file.parent_path());
        // The temporary stream closes at the end of this statement, so the file is complete when
        // the path is returned. The matcher looks at names only; the cue is filler.
        std::ofstream(file) << "1\n00:00:01,000 --> 00:00:02,000\nx\n";
        return file.string();
    }
    std::string path(const std::string& relative) const { return (root_ / relative).string(); }
    std::vector<std::string> match(const std::string& video) {
        return LocalSubtitleMatcher::matchedSubtitles(path(video), settings_);
    }
    // For tests in which the order of the matches is not the point.
    static std::vector<std::string> sorted(std::vector<std::string> list) {
        std::sort(list.begin(), list.end());
        return list;
    }

    fs::path root_;
    LocalSubtitleMatcher::Settings settings_;
};

TEST_F(LocalSubtitleMatcherTest, DefaultSearchPathIsFolderAndDirectSubfolders) {
    touch("A/Film.mkv");
    touch("A/Film.en.srt");
    touch("A/Subs/Film.srt");
    touch("A/Subs/Deeper/Film.srt");
    touch("A/.cache/Film.srt");
    touch("A/.Film.hidden.srt");
    const auto found = match("A/Film.mkv");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], path("A/Film.en.srt"));  // the video's folder comes first
    EXPECT_EQ(found[1], path("A/Subs/Film.srt"));
}

TEST_F(LocalSubtitleMatcherTest, NameAndExtensionRules) {
    touch("Show.S01E02.mkv");
    // Four of these must not match: "show.s01e02.srt" differs in letter case, "Show.srt" lacks the
    // episode part, and "ass" and "txt" are not supported extensions. The extension itself may be
    // in capitals, and text may stand before or after the base name.
    for (const char* name :
         {"Show.S01E02.en.srt", "Show.S01E02.srt", "[sub] Show.S01E02 (forced).vtt",
          "show.s01e02.srt", "Show.srt", "Show.S01E02.ass", "Show.S01E02.SRT", "Show.S01E02.webvtt",
          "Show.S01E02.txt"}) {
        touch(name);
    }
    EXPECT_EQ(sorted(match("Show.S01E02.mkv")),
              sorted({path("Show.S01E02.en.srt"), path("Show.S01E02.srt"),
                      path("[sub] Show.S01E02 (forced).vtt"), path("Show.S01E02.SRT"),
                      path("Show.S01E02.webvtt")}));
}

TEST_F(LocalSubtitleMatcherTest, CanonicallyEquivalentNamesMatch) {
    touch("Caf\xC3\xA9.mkv");      // é precomposed
    touch("Cafe\xCC\x81.fr.srt");  // e + combining acute
    // The result carries the file's own spelling, with the combining accent, not the normalized
    // one used to compare.
    EXPECT_EQ(match("Caf\xC3\xA9.mkv"), std::vector<std::string>{path("Cafe\xCC\x81.fr.srt")});
}

TEST_F(LocalSubtitleMatcherTest, SearchPathEntries) {
    touch("V/Film.mkv");
    touch("V/subs/Film.a.srt");
    touch("opt/Film.b.srt");
    touch("home/Subtitles/Film.c.srt");
    touch("home/Subtitles/en/Film.d.srt");
    touch("home/Subtitles/en/deep/Film.e.srt");
    touch("V/Other/Film.f.srt");  // not named by the search path
    // The double colon makes an empty entry, which is dropped. Film.e lies two levels below
    // Subtitles, so the wildcard does not reach it.
    settings_.searchPath = "subs::" + path("opt") + ":~/Subtitles/*";
    EXPECT_EQ(match("V/Film.mkv"),
              (std::vector<std::string>{path("V/subs/Film.a.srt"), path("opt/Film.b.srt"),
                                        path("home/Subtitles/Film.c.srt"),
                                        path("home/Subtitles/en/Film.d.srt")}));
    // The video's own folder is absent from this list, because matchedSubtitles searches it
    // separately.
    const auto folders = LocalSubtitleMatcher::expandedSearchDirectories(path("V"), settings_);
    EXPECT_EQ(folders,
              (std::vector<std::string>{path("V/subs"), path("opt"), path("home/Subtitles"),
                                        path("home/Subtitles/en")}));
}

// "~name" leads to that user's home, the same way the folder matcher reads it.
TEST_F(LocalSubtitleMatcherTest, TildeNameEntriesUseThatUsersHome) {
    touch("V/Film.mkv");
    touch("alice/Subs/Film.a.srt");
    // A folder whose name really begins with a tilde: the entry for an unknown user is read as
    // relative and leads here.
    touch("V/~nobody/Subs/Film.b.srt");
    // This lookup knows one user, so the result does not depend on the accounts of the machine.
    settings_.userHomeFolder = [this](const std::string& user) -> std::optional<std::string> {
        if (user == "alice") return path("alice");
        return std::nullopt;
    };
    // The last entry has no slash and names the home folder itself. It adds a folder but no match,
    // as the subtitle lies one level deeper.
    settings_.searchPath = "~alice/Subs:~nobody/Subs:~alice";
    EXPECT_EQ(
        LocalSubtitleMatcher::expandedSearchDirectories(path("V"), settings_),
        (std::vector<std::string>{path("alice/Subs"), path("V/~nobody/Subs"), path("alice")}));
    EXPECT_EQ(match("V/Film.mkv"), (std::vector<std::string>{path("alice/Subs/Film.a.srt"),
                                                             path("V/~nobody/Subs/Film.b.srt")}));
}

// The password database answers for the user running the tests.
TEST(DirectoryListingTest, TildeNameIsLookedUpInThePasswordDatabase) {
    const passwd* me = ::getpwuid(::getuid());
    ASSERT_NE(me, nullptr);
    // The "/h" argument serves only the bare tilde; a named user's home comes from the password
    // database.
    EXPECT_EQ(DirectoryListing::expandTilde(std::string("~") + me->pw_name + "/x", "/h"),
              std::string(me->pw_dir) + "/x");
    EXPECT_EQ(DirectoryListing::expandTilde("~/x", "/h"), "/h/x");
    EXPECT_EQ(DirectoryListing::expandTilde("~", "/h"), "/h");
    // An unknown user leaves the text unchanged, tilde included.
    EXPECT_EQ(DirectoryListing::expandTilde("~no-such-user-here/x", "/h"), "~no-such-user-here/x");
    EXPECT_EQ(DirectoryListing::userHomeFolder("no-such-user-here"), std::nullopt);
}

TEST_F(LocalSubtitleMatcherTest, FolderNamedTwiceAddsNothingTwice) {
    touch("V/Film.mkv");
    touch("V/Film.srt");
    settings_.searchPath = ".:./*:../V:Missing";
    EXPECT_EQ(match("V/Film.mkv"), std::vector<std::string>{path("V/Film.srt")});
}

TEST_F(LocalSubtitleMatcherTest, PriorityWordsOrderTheCandidates) {
    touch("Film.mkv");
    touch("Film.eng.srt");
    touch("Film.chs.eng.srt");
    touch("Film.srt");
    settings_.priorityString = "chs, eng";
    // The scores are 2, 1 and 0. A file without any priority word is still returned, only last.
    EXPECT_EQ(match("Film.mkv"),
              (std::vector<std::string>{path("Film.chs.eng.srt"), path("Film.eng.srt"),
                                        path("Film.srt")}));
}

// In the tie case both names contain "srt" once, so the number decides and 2 comes before 10. In
// the count case "aaaa.srt" scores 2 and "aaa.srt" 1, where merely noting that the word occurs
// would give a tie.
TEST(LocalSubtitlePrioritizeTest, Rules) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        const char* priority;
        std::vector<std::string> expected;
    } cases[] = {
        {"no word occurs: discovery order stays",
         {"/b/Film.x.srt", "/a/Film.y.srt"},
         "zzz",
         {"/b/Film.x.srt", "/a/Film.y.srt"}},
        {"ties go by file-browser name order",
         {"/a/Film 10.srt", "/a/Film 2.srt"},
         "srt",
         {"/a/Film 2.srt", "/a/Film 10.srt"}},
        {"non-overlapping counts",
         {"/a/aaa.srt", "/a/aaaa.srt"},
         "aa",
         {"/a/aaaa.srt", "/a/aaa.srt"}},
        {"empty words are ignored",
         {"/a/x.srt", "/a/eng.srt"},
         " , ,\n",
         {"/a/x.srt", "/a/eng.srt"}},
        {"case-sensitive words", {"/a/ENG.srt", "/a/eng.srt"}, "eng", {"/a/eng.srt", "/a/ENG.srt"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocalSubtitleMatcher::prioritize(c.files, c.priority), c.expected) << c.name;
    }
}

TEST_F(LocalSubtitleMatcherTest, OffNetworkAndOddInputGiveNothing) {
    touch("Film.mkv");
    touch("Film.srt");
    settings_.action = AutoLoadAction::disabled;
    EXPECT_TRUE(match("Film.mkv").empty());
    // Matching is refused for the disabled action alone; this one gives the same result as the
    // default.
    settings_.action = AutoLoadAction::playbackFuzzy;
    EXPECT_EQ(match("Film.mkv").size(), 1u);
    // Matching is switched on again by now, so the empty result comes from the network URL.
    EXPECT_TRUE(LocalSubtitleMatcher::matchedSubtitles("https://host/Film.mkv", settings_).empty());
    EXPECT_EQ(
        LocalSubtitleMatcher::matchedSubtitles("file://" + path("Film.mkv"), settings_).size(), 1u);
    EXPECT_TRUE(match("Missing/Film.mkv").empty());
}

// Numbers outside 0 to 2, here 7 and -1, fall back to mirl, the same action that Settings starts
// with.
TEST(SubtitleAutoLoadActionTest, RawValues) {
    using SubtitlePreferences::autoLoadActionFromRaw;
    EXPECT_EQ(autoLoadActionFromRaw(0), AutoLoadAction::disabled);
    EXPECT_EQ(autoLoadActionFromRaw(1), AutoLoadAction::playbackFuzzy);
    EXPECT_EQ(autoLoadActionFromRaw(2), AutoLoadAction::mirl);
    EXPECT_EQ(autoLoadActionFromRaw(7), AutoLoadAction::mirl);
    EXPECT_EQ(autoLoadActionFromRaw(-1), AutoLoadAction::mirl);
}

// Digit runs compare as numbers, so "x01" equals "x1", and in "Ab 9 z" against "ab 10" the 9
// decides before the rest is seen. Letter case is ignored, also for accented letters, and a name
// that is the beginning of another comes first.
TEST(FinderNameOrderTest, Order) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    } cases[] = {{"Episode 2", "Episode 10", -1},
                 {"a", "B", -1},
                 {"B", "a", 1},
                 {"Show", "show", 0},
                 {"x01", "x1", 0},
                 {"x1", "x1a", -1},
                 {"", "a", -1},
                 {"Ab 9 z", "ab 10", -1},
                 {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", 0}};
    for (const Case& c : cases) {
        const int order = FinderNameOrder::compare(c.a, c.b);
        // Reduces the result to -1, 0 or 1, since only its sign is compared.
        EXPECT_EQ((order > 0) - (order < 0), c.order) << c.a << " vs " << c.b;
    }
}

}  // namespace
}  // namespace mirl
