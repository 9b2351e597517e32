/*
 * Checks how the controller writes, applies and deletes resume positions, against an engine double
 * whose path and time are set by hand. For writing, a test runs write-watch-later-config and reads
 * back the file that mirlResumeMd5 names in the watch-later folder. For resuming, it puts such a
 * file in place, fires engineDidLoadFile and compares the calls the engine recorded. Those
 * comparisons cover the whole list, so tests that load or set up something first clear
 * engine->calls just before firing the event.
 */
#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include "foundation/utility_directories.h"
#include "player/testing/playback_controller_test_support.h"

namespace mirl::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Privacy has two switches, a preference and the controller's own flag, and either one alone stops
// resuming. Both are turned off in the set-up, so a test that expects silence has to turn one on
// itself.
class ResumePositionTest : public PlaybackControllerTest {
  protected:
    void SetUp() override {
        PlaybackControllerTest::SetUp();
        setPreference(Preference::Key::incognitoMode, false);
        controller->setPrivacyModeEnabled(false);
    }

    // Hashes the string exactly as given. For a stream the controller hashes only the path of the
    // URL, so passing the whole URL here names a file the controller does not write.
    fs::path resumeFile(const std::string& mediaPath) {
        return Utility::watchLaterURL() / Utility::mirlResumeMd5(mediaPath);
    }

    // A file that cannot be opened reads as an empty string, so comparing with non-empty text also
    // proves that the file exists.
    std::string contents(const fs::path& file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void writeResume(const std::string& mediaPath, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the next line of the test runs.
        std::ofstream(resumeFile(mediaPath)) << text;
    }
};

TEST_F(ResumePositionTest, StoppingAtAPositionWritesItAndReopeningResumesThere) {
    const std::string path = "/media/films/clip.mp4";
    run("loadfile", {path});
    engine->currentTimeValue = 42.5;
    EXPECT_EQ(run("write-watch-later-config"), 0);
    EXPECT_EQ(contents(resumeFile(path)), "start=42.5\n");
    // An MD5 digest written in hexadecimal has 32 characters, and the file name is that digest
    // with no extension.
    EXPECT_EQ(resumeFile(path).filename().string().size(), 32u);
    EXPECT_TRUE(logged("[v] Wrote resume config: " + Utility::mirlResumeMd5(path) + " start=42.5"));

    engine->calls.clear();
    engine->delegate()->engineDidLoadFile();
    EXPECT_THAT(engine->calls, ElementsAre("seek(to=42.5,exact=true)"));
}

// The key of a stream's history record and of the player's info: the
// path of its URL.
TEST_F(ResumePositionTest, NetworkMediaIsKeyedByTheMediasResumeName) {
    const std::string url = "https://media.example/show/ep1.m3u8?token=1";
    run("loadfile", {url});
    engine->currentTimeValue = 100;
    EXPECT_EQ(run("write-watch-later-config"), 0);
    // Host and query are left out of the key, so the same stream opened with another token still
    // finds its position. The check on resumeFile(url) shows that no second file is written under
    // the full URL.
    const fs::path file = Utility::watchLaterURL() / Utility::mirlResumeMd5("/show/ep1.m3u8");
    EXPECT_EQ(contents(file), "start=100.0\n");
    EXPECT_FALSE(fs::exists(resumeFile(url)));

    engine->calls.clear();
    engine->delegate()->engineDidLoadFile();
    EXPECT_THAT(engine->calls, ElementsAre("seek(to=100.0,exact=true)"));
    EXPECT_EQ(run("delete-watch-later-config"), 0);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(ResumePositionTest, NegativeTimesAreStoredAsZero) {
    engine->currentPathValue = "/media/a.mp4";
    engine->currentTimeValue = -3;
    EXPECT_EQ(run("write-watch-later-config"), 0);
    EXPECT_EQ(contents(resumeFile("/media/a.mp4")), "start=0.0\n");
    // The log keeps the raw time of -3.0 while the file gets 0.0, so the clamping applies to the
    // stored value and not to the message.
    EXPECT_TRUE(logged("start=-3.0"));
}

TEST_F(ResumePositionTest, PrivacyModeWritesAndResumesNothing) {
    engine->currentPathValue = "/media/a.mp4";
    engine->currentTimeValue = 42.5;
    writeResume("/media/b.mp4", "start=30\n");
    setPreference(Preference::Key::incognitoMode, true);
    // Skipping the write counts as success: the command returns 0, and only the missing file and
    // the log line tell it from a real write.
    EXPECT_EQ(run("write-watch-later-config"), 0);
    EXPECT_FALSE(fs::exists(resumeFile("/media/a.mp4")));
    EXPECT_TRUE(logged("[v] Skipped resume config write (privacy mode)"));

    engine->currentPathValue = "/media/b.mp4";
    engine->calls.clear();
    engine->delegate()->engineDidLoadFile();
    EXPECT_THAT(engine->calls, IsEmpty());
}

TEST_F(ResumePositionTest, PrivacySwitchOfTheControllerStopsResuming) {
    engine->currentPathValue = "/media/b.mp4";
    writeResume("/media/b.mp4", "start=30\n");
    controller->setPrivacyModeEnabled(true);
    engine->calls.clear();
    engine->delegate()->engineDidLoadFile();
    EXPECT_THAT(engine->calls, IsEmpty());
    controller->setPrivacyModeEnabled(false);
    // The blocked load left the file in place, so once the flag is off the same file leads to the
    // seek to 30.
    engine->delegate()->engineDidLoadFile();
    EXPECT_THAT(engine->calls, ElementsAre("seek(to=30.0,exact=true)"));
}

// A resume file's text and the seek it leads to on load.
struct ResumeCase {
    std::string text;
    std::optional<std::string> seek;
};

// Makes a failing case print the text of its resume file instead of the raw bytes of the struct.
void PrintTo(const ResumeCase& row, std::ostream* out) {
    *out << ::testing::PrintToString(row.text);
}

class ResumeFileTest : public ResumePositionTest,
                       public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(ResumeFileTest, AppliesOnlyPositionsAboveOneSecond) {
    engine->currentPathValue = "/media/c.mp4";
    writeResume("/media/c.mp4", GetParam().text);
    engine->calls.clear();
    engine->delegate()->engineDidLoadFile();
    if (GetParam().seek) {
        EXPECT_THAT(engine->calls, ElementsAre(*GetParam().seek));
    } else {
        EXPECT_THAT(engine->calls, IsEmpty());
    }
    // The player hears of the loaded file exactly once in every case, whether or not a resume seek
    // was made.
    EXPECT_THAT(player.calls, ElementsAre("fileLoaded"));
}

// The limit is strict: 1.0 gives no seek and 1.5 does. Lines with other keys are passed over and
// blanks around the entry are ignored, so "  start=12.5 " counts. The first start line decides
// even when its value is no number, which is why "start=abc" followed by "start=20" resumes
// nothing.
INSTANTIATE_TEST_SUITE_P(Texts, ResumeFileTest,
                         ::testing::Values(ResumeCase{"start=1.0\n", std::nullopt},
                                           ResumeCase{"start=1.5\n", "seek(to=1.5,exact=true)"},
                                           ResumeCase{"start=-5\n", std::nullopt},
                                           ResumeCase{"title=x\n  start=12.5 \n",
                                                      "seek(to=12.5,exact=true)"},
                                           ResumeCase{"start=abc\nstart=20\n", std::nullopt},
                                           ResumeCase{"", std::nullopt}),
                         [](const auto& info) { return caseName(info.index, info.param.text); });

TEST_F(ResumePositionTest, NoFileMeansNoResume) {
    engine->currentPathValue = "/media/never-played.mp4";
    engine->delegate()->engineDidLoadFile();
    EXPECT_THAT(engine->calls, IsEmpty());
}

TEST_F(ResumePositionTest, DeleteRemovesTheCurrentOrTheNamedFile) {
    // With neither media nor a name there is nothing to delete, which is a failure, unlike the
    // later case where the media is known but has no file.
    EXPECT_EQ(run("delete-watch-later-config"), -1);
    writeResume("/media/a.mp4", "start=5\n");
    writeResume("/media/b.mp4", "start=5\n");
    engine->currentPathValue = "/media/a.mp4";
    EXPECT_EQ(run("delete-watch-later-config"), 0);
    EXPECT_FALSE(fs::exists(resumeFile("/media/a.mp4")));
    EXPECT_EQ(run("delete-watch-later-config"), 0) << "no file is no failure";
    // A named file is deleted by its digest, not by its media path, and it need not belong to the
    // current media: the engine is still on a.mp4 here.
    EXPECT_EQ(run("delete-watch-later-config", {Utility::mirlResumeMd5("/media/b.mp4")}), 0);
    EXPECT_FALSE(fs::exists(resumeFile("/media/b.mp4")));
}

TEST_F(ResumePositionTest, DeleteRefusesNamesThatAreNoResumeFile) {
    const fs::path outside = scratch / "data" / "com.quorvant.mirl" / "precious.txt";
    std::ofstream(outside) << "keep";
    // Right length and all hexadecimal digits, so only the upper case is left to make the name
    // unacceptable. The other names climb out of the folder, are too short, carry a trailing slash
    // or are absolute paths.
    const std::string upper = "ABCDEF0123456789ABCDEF0123456789";
    for (const std::string& name :
         {std::string("../precious.txt"), upper, std::string("abc"),
          Utility::mirlResumeMd5("/x") + "/", std::string("/etc/passwd")}) {
        EXPECT_EQ(run("delete-watch-later-config", {name}), -1) << name;
    }
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(logged("[w] Refused to delete resume config"));
}

TEST_F(ResumePositionTest, WriteWithoutMediaFails) {
    // Missing media returns -1, while a write skipped for privacy returns 0. No log line mentions
    // a resume config, so this case ends before either the skip or the write is reported.
    EXPECT_EQ(run("write-watch-later-config"), -1);
    EXPECT_THAT(lines, ::testing::Not(::testing::Contains(::testing::HasSubstr("resume config"))));
}

TEST_F(ResumePositionTest, AFailedWriteIsLoggedWithItsCode) {
    engine->currentPathValue = "/media/a.mp4";
    // The folder has to go first, because a directory cannot be opened as an output file. With a
    // regular file at its path, no file can be created beneath it, whatever the user's permissions
    // are.
    fs::remove_all(Utility::watchLaterURL());
    std::ofstream(Utility::watchLaterURL()) << "a file where the folder should be";
    EXPECT_EQ(run("write-watch-later-config"), -1);
    EXPECT_TRUE(logged("[w] Failed to write watch later config domain="));
    fs::remove(Utility::watchLaterURL());
}

}  // namespace
}  // namespace mirl::testing
