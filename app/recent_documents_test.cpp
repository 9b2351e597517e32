/*
 * Drives RecentDocuments against a bookmark file in a scratch folder and a settings store made for
 * each test. The tests cover noting inside and outside privacy mode, clearing next to another
 * application's entry, and restoring from the settings copy. What was written is checked through
 * the class itself and also from outside it, by a Python script or by searching the raw text of
 * the file.
 */
#include "app/recent_documents.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/defaults/user_defaults.h"
#include "platform/testing/required_tool.h"
#include "preferences/preference.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using platform::defaults::Value;

// The scratch folder carries the process id and the test's name, so tests running in parallel do
// not share a bookmark file.
class RecentDocumentsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        scratch = fs::temp_directory_path() /
                  ("mirl-recent-" + std::to_string(::getpid()) + "-" + info->name());
        // A folder left by an earlier run under the same process id would bring old entries along.
        fs::remove_all(scratch);
        fs::create_directories(scratch);
        auto store = std::make_shared<platform::defaults::UserDefaults>(std::nullopt);
        // The new store has to be in place before the defaults are registered and incognitoMode is
        // set, or both would go to the previous one.
        platform::defaults::UserDefaults::replaceStandardForTesting(store);
        Preference::registerDefaults();
        Preference::set(false, Preference::Key::incognitoMode);
    }
    void TearDown() override { fs::remove_all(scratch); }

    fs::path scratch;
    fs::path xbel() const { return scratch / "recently-used.xbel"; }
};

// GLib's own reader (through Python) sees what was written.
std::string readByGLib(const fs::path& file) {
    // Probes for an interpreter that can load GLib. Any non-zero status, a missing interpreter
    // included, gives "skip", which the caller hands to MIRL_REQUIRE_TOOL.
    if (std::system("/usr/bin/python3 -c 'import ctypes; ctypes.CDLL(\"libglib-2.0.so.0\")' "
                    "2>/dev/null") != 0)
        return "skip";
    const std::string command =
        "/usr/bin/python3 " MIRL_APP_TESTDATA "/read_recently_used.py " + file.string();
    std::string output;
    // If the pipe cannot be opened the output stays empty, so the caller's searches for its
    // entries fail instead of being skipped.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        ::pclose(pipe);
    }
    return output;
}

TEST_F(RecentDocumentsTest, NotesOutsidePrivacyModeOnlyAndGLibReadsTheList) {
    RecentDocuments recents(xbel());
    Preference::set(true, Preference::Key::incognitoMode);
    recents.noteNewRecentDocumentURL("file:///videos/secret.mp4");
    // The file does not even exist, as privacy mode returns before anything is loaded or saved.
    EXPECT_FALSE(fs::exists(xbel()));

    Preference::set(false, Preference::Key::incognitoMode);
    recents.noteNewRecentDocumentURL("file:///videos/a%20b.mp4");
    recents.noteNewRecentDocumentURL("https://example.com/live.m3u8");
    const auto urls = recents.recentDocumentURLs();
    // Checked before the tool is required, so this much is tested without Python as well.
    ASSERT_EQ(urls.size(), 2u);
    const std::string glib = readByGLib(xbel());
    MIRL_REQUIRE_TOOL(glib != "skip", "no Python with GLib");
    // The URL is stored as it was passed, with %20 still escaped.
    EXPECT_NE(glib.find("file:///videos/a%20b.mp4 MirlPlay video/mp4"), std::string::npos) << glib;
    EXPECT_NE(glib.find("https://example.com/live.m3u8 MirlPlay"), std::string::npos) << glib;
    EXPECT_EQ(glib.find("secret"), std::string::npos) << glib;
}

TEST_F(RecentDocumentsTest, ClearingRemovesOnlyOurEntriesAndTheSetting) {
    // Another application's entry, written by GLib itself.
    {
        std::ofstream(xbel()) << R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks" xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info">
  <bookmark href="file:///docs/letter.txt" added="2026-01-01T00:00:00Z" modified="2026-01-01T00:00:00Z" visited="2026-01-01T00:00:00Z">
    <info><metadata owner="http://freedesktop.org"><mime:mime-type type="text/plain"/>
      <bookmark:applications><bookmark:application name="Editor" exec="editor %u" modified="2026-01-01T00:00:00Z" count="1"/></bookmark:applications>
    </metadata></info>
  </bookmark>
</xbel>
)";
    }
    Preference::set(true, Preference::Key::enableRecentDocumentsWorkaround);
    RecentDocuments recents(xbel());
    recents.noteNewRecentDocumentURL("file:///videos/a.mp4");
    // One element, not two: the Editor entry is in the file but was not registered by this
    // application.
    ASSERT_EQ(Preference::array(Preference::Key::recentDocuments)->size(), 1u);
    // Switched on before clearing, to show that privacy mode stops noting but not clearing.
    Preference::set(true, Preference::Key::incognitoMode);
    recents.clearRecentDocuments();
    EXPECT_TRUE(recents.recentDocumentURLs().empty());
    EXPECT_TRUE(Preference::array(Preference::Key::recentDocuments)->empty());
    std::stringstream text;
    text << std::ifstream(xbel()).rdbuf();
    // The letter survives because Editor is still registered on it, while a.mp4 was left with no
    // application and its whole entry went.
    EXPECT_NE(text.str().find("file:///docs/letter.txt"), std::string::npos);
    EXPECT_EQ(text.str().find("a.mp4"), std::string::npos);
}

TEST_F(RecentDocumentsTest, RestoresTheKeptCopyWhenTheDesktopListHasNoneOfOurs) {
    Preference::set(true, Preference::Key::enableRecentDocumentsWorkaround);
    // Most recent first, with a number in the middle that cannot be a URL; it is skipped and the
    // two strings around it are restored.
    Preference::set(Value(Value::Array{Value("file:///videos/new.mp4"), Value(std::int64_t{3}),
                                       Value("file:///videos/old.mp4")}),
                    Preference::Key::recentDocuments);
    RecentDocuments recents(xbel());
    recents.restoreRecentDocuments();
    const auto urls = recents.recentDocumentURLs();
    ASSERT_EQ(urls.size(), 2u);
    // The copy is replayed from its end, so new.mp4 is noted last and comes out first.
    EXPECT_EQ(urls[0], "file:///videos/new.mp4");

    // Privacy mode: nothing is put back.
    fs::remove(xbel());
    // The list was deleted just above: with entries still in it the restore would stop for that
    // reason, and privacy mode would go untested.
    Preference::set(true, Preference::Key::incognitoMode);
    recents.restoreRecentDocuments();
    EXPECT_TRUE(recents.recentDocumentURLs().empty());
}

}  // namespace
}  // namespace mirl
