/*
 * These tests list and read back the real entries of a scratch folder before, during and after a
 * pending file's life. The parameterized cases run once per kind of file. Their fixture sets the
 * switch that refuses unnamed files, which acts only on files created afterwards, so it has to be
 * set before a PendingFile is constructed. The fallback case sets and clears the same switch by
 * hand, and the crash case relies on it being off when it forks its writer.
 */
#include "platform/files/pending_file.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string_view>
#include <vector>

#include "platform/files/file_operations.h"
#include "platform/files/files_test_support.h"

namespace mirl::platform::files {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::entryNames;
using testing::errnoOf;
using ::testing::IsEmpty;
using testing::readText;
using testing::ScratchFolder;
using testing::writeText;

// The mask can only be read by setting another, so it is zero for a moment; it belongs to the
// whole process, and a file created by another thread in between would get unmasked permissions.
mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// A failed ASSERT returns from this helper only, and the calling test goes on. The name hides the
// system call inside this namespace, hence the leading "::" there.
void write(const PendingFile& file, std::string_view text) {
    ASSERT_EQ(::write(file.descriptor(), text.data(), text.size()),
              static_cast<ssize_t>(text.size()));
}

// Every case runs on an unnamed file and on the named fallback of file
// systems without O_TMPFILE.
class PendingFileTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override { detail::setUnnamedFilesRefusedForTesting(named()); }
    // Without this reset, later tests in the same process would still get the named fallback.
    void TearDown() override { detail::setUnnamedFilesRefusedForTesting(false); }
    bool named() const { return GetParam(); }
    // What the folder holds besides the given names while a file is pending.
    std::vector<std::string> pendingEntries(const PendingFile& file) const {
        // An unnamed file has no folder entry at all, so the expected listing is empty; the
        // fallback shows exactly one.
        if (!named()) return {};
        return {file.hiddenName()};
    }

    ScratchFolder scratch;
};

TEST_P(PendingFileTest, ExclusiveCommitGivesTheNameOnlyWhenComplete) {
    PendingFile file(scratch / "movie.mirl");
    EXPECT_EQ(file.isUnnamed(), !named());
    EXPECT_THAT(file.hiddenName(), ::testing::StartsWith(".movie.mirl."));
    EXPECT_THAT(file.hiddenName(), ::testing::EndsWith(".tmp"));
    write(file, "payload");
    // In both kinds the target's name must be missing here, although the payload is already
    // written.
    EXPECT_EQ(entryNames(scratch.path()), pendingEntries(file));
    file.commit(CommitMode::exclusive);
    EXPECT_THAT(entryNames(scratch.path()), ElementsAre("movie.mirl"));
    EXPECT_EQ(readText(scratch / "movie.mirl"), "payload");
    struct stat status {};
    ASSERT_EQ(::stat((scratch / "movie.mirl").c_str(), &status), 0);
    // 0600 holds no group or other bits, so a usual umask does not alter it: 0600 & ~022 is still
    // 0600.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // A single link shows that the hidden name is gone and not left as a second name of the same
    // file.
    EXPECT_EQ(status.st_nlink, 1u);
}

TEST_P(PendingFileTest, ExclusiveCommitRefusesAnyEntryAtTheName) {
    writeText(scratch / "taken", "old");
    // A check that follows links would find nothing here and take the name for free; the entry
    // itself has to block the commit.
    fs::create_symlink("nowhere", scratch / "dangling");
    for (const char* name : {"taken", "dangling"}) {
        PendingFile file(scratch / name);
        write(file, "new");
        EXPECT_EQ(errnoOf([&] { file.commit(CommitMode::exclusive); }), EEXIST) << name;
    }
    EXPECT_EQ(readText(scratch / "taken"), "old");
    EXPECT_EQ(fs::read_symlink(scratch / "dangling"), "nowhere");
    EXPECT_THAT(entryNames(scratch.path()), ElementsAre("dangling", "taken"));
}

TEST_P(PendingFileTest, ReplacingCommitReplacesInOneStep) {
    writeText(scratch / "prefs.json", "old");
    {
        PendingFile file(scratch / "prefs.json", 0644);
        write(file, "new");
        file.commit(CommitMode::replacing);
    }
    EXPECT_EQ(readText(scratch / "prefs.json"), "new");
    struct stat status {};
    ASSERT_EQ(::stat((scratch / "prefs.json").c_str(), &status), 0);
    // The requested mode passes through the umask: 0644 stays 0644 under 022 and becomes 0600
    // under 077.
    EXPECT_EQ(status.st_mode & 0777, 0644u & ~currentUmask());
    // Onto a free name it simply creates the file.
    PendingFile fresh(scratch / "fresh");
    // Nothing was written, so this also commits an empty file. The object is still alive at the
    // listing below, so the commit itself must have removed any hidden name.
    fresh.commit(CommitMode::replacing);
    EXPECT_THAT(entryNames(scratch.path()), ElementsAre("fresh", "prefs.json"));
}

TEST_P(PendingFileTest, FailuresLeaveNothingBehind) {
    // A folder with something in it cannot be replaced by a file, which makes even the replacing
    // commit fail.
    fs::create_directory(scratch / "busy");
    writeText(scratch / "busy/inside", "keep");
    {
        PendingFile file(scratch / "busy");
        write(file, "data");
        EXPECT_NE(errnoOf([&] { file.commit(CommitMode::replacing); }), 0);
        // The 1 is "busy" itself. The failed commit leaves the file pending, so the fallback shows
        // 2 entries and the unnamed kind 1.
        EXPECT_EQ(entryNames(scratch.path()).size(), 1u + pendingEntries(file).size());
    }
    {
        PendingFile dropped(scratch / "dropped");
        write(dropped, "never committed");
    }
    EXPECT_THAT(entryNames(scratch.path()), ElementsAre("busy"));
    EXPECT_EQ(readText(scratch / "busy/inside"), "keep");
    // The constructor already opens the file, so a bad folder is reported there: ENOENT when it is
    // missing, ENOTDIR when a regular file stands in its place.
    EXPECT_EQ(errnoOf([&] { PendingFile(scratch / "none/file"); }), ENOENT);
    EXPECT_EQ(errnoOf([&] { PendingFile(scratch / "busy/inside/file"); }), ENOTDIR);
}

TEST_P(PendingFileTest, KeepLeavesTheFileUnderItsHiddenName) {
    std::string hidden;
    {
        PendingFile file(scratch / "movie.mp4");
        write(file, "recover me");
        file.keep();
        hidden = file.hiddenName();
        // Once kept, the file must survive both this call and the destructor at the end of the
        // block.
        EXPECT_FALSE(file.discard());
    }
    EXPECT_THAT(entryNames(scratch.path()), ElementsAre(hidden));
    EXPECT_EQ(readText(scratch / hidden), "recover me");
}

TEST_P(PendingFileTest, WorksInAFolderHeldOpen) {
    fs::create_directory(scratch / "out");
    // The descriptor refers to the folder itself and not to its path. It is closed only after the
    // last PendingFile using it is gone.
    const int folder = ::open((scratch / "out").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    {
        PendingFile file(folder, "movie.mp4", ".staged.mp4");
        write(file, "plain");
        // The folder moves; names stay relative to it.
        fs::rename(scratch / "out", scratch / "moved");
        file.commit(CommitMode::exclusive);
    }
    {
        // A given hidden name that is taken is not replaced.
        writeText(scratch / "moved/.staged.mp4", "foreign");
        // The two kinds meet the taken name at different moments: the fallback needs it in the
        // constructor, the unnamed file only in keep().
        if (named()) {
            EXPECT_EQ(errnoOf([&] { PendingFile(folder, "other.mp4", ".staged.mp4"); }), EEXIST);
        } else {
            PendingFile file(folder, "other.mp4", ".staged.mp4");
            EXPECT_EQ(errnoOf([&] { file.keep(); }), EEXIST);
        }
    }
    ::close(folder);
    EXPECT_THAT(entryNames(scratch / "moved"), ElementsAre(".staged.mp4", "movie.mp4"));
    EXPECT_EQ(readText(scratch / "moved/movie.mp4"), "plain");
    EXPECT_EQ(readText(scratch / "moved/.staged.mp4"), "foreign");
}

INSTANTIATE_TEST_SUITE_P(Kinds, PendingFileTest, ::testing::Values(false, true),
                         [](const auto& info) {
                             // The parameter says whether unnamed files are refused, so true is
                             // the fallback.
                             return info.param ? std::string("NamedFallback")
                                               : std::string("Unnamed");
                         });

TEST(PendingFileFallbackTest, ForeignFileAtTheHiddenNameIsLeftAlone) {
    detail::setUnnamedFilesRefusedForTesting(true);
    ScratchFolder scratch;
    {
        PendingFile file(scratch / "a");
        // The pending file stays open after its name is removed, so its inode cannot be reused for
        // the new file. The two differ in identity although the name is the same.
        fs::remove(scratch / file.hiddenName());
        writeText(scratch / file.hiddenName(), "someone else's");
        EXPECT_FALSE(file.discard());
    }
    detail::setUnnamedFilesRefusedForTesting(false);
    // Stops the test before the index below could reach into an empty list.
    ASSERT_EQ(entryNames(scratch.path()).size(), 1u);
    EXPECT_EQ(readText(scratch / entryNames(scratch.path())[0]), "someone else's");
}

// The point of it all: a process killed in the middle of a write leaves no
// trace in the folder.
TEST(PendingFileCrashTest, KilledWriterLeavesNothing) {
    ScratchFolder scratch;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The child leaves only through _exit or the kill, so it never runs the destructors of its
    // copied objects, such as the scratch folder, nor the remaining tests.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PendingFile file(scratch / "big.mirl");
        const std::string block(1 << 20, 'x');
        for (int i = 0; i < 8; ++i)
            if (::write(file.descriptor(), block.data(), block.size()) < 0) ::_exit(2);
        const char one = file.isUnnamed() ? 'u' : 'n';
        // Sent after all 8 blocks of 1 MiB, so once the parent has read it, the file is large and
        // still uncommitted.
        if (::write(ready[1], &one, 1) != 1) ::_exit(2);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char kind = 0;
    // With the parent's own write end closed, a child that dies early makes this return 0 instead
    // of blocking forever.
    ASSERT_EQ(::read(ready[0], &kind, 1), 1);
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Tells the kill apart from a child that gave up through _exit(2).
    EXPECT_TRUE(WIFSIGNALED(status));
    // Only an unnamed file vanishes with its process, so this test needs a scratch folder whose
    // file system supports O_TMPFILE.
    EXPECT_EQ(kind, 'u');
    EXPECT_THAT(entryNames(scratch.path()), IsEmpty());
}

}  // namespace
}  // namespace mirl::platform::files
