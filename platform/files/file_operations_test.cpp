/*
 * Exercises folder creation, exclusive renames and atomic writes on a real file system, comparing
 * errno values and then checking that names and contents are as they should be. The rename tests
 * run twice, with the real renameat2 and with a function that refuses the flag, and both runs must
 * meet the same expectations. That choice is process-wide state, so the fixture puts the real
 * function back after each test. The atomic write tests also count folder entries, so a leftover
 * temporary would show.
 */
#include "platform/files/file_operations.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/file_identity.h"
#include "platform/files/files_test_support.h"

namespace mirl::platform::files {
namespace {

using testing::errnoOf;
using testing::readText;
using testing::ScratchFolder;
using testing::writeText;

// The iterator leaves out only "." and "..", so a hidden temporary is counted as well.
std::size_t entriesIn(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                  std::filesystem::directory_iterator()));
}

TEST(CreateFoldersTest, CreatesParentsAndAcceptsExistingFolders) {
    ScratchFolder scratch;
    auto deep = scratch / "a/b/c";
    EXPECT_TRUE(createFolders(deep));
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    struct stat info {};
    ASSERT_EQ(stat((scratch / "a").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0077, 0u);  // private to the user
    EXPECT_FALSE(createFolders(deep));
    // With the trailing slash, parent_path() is the folder itself; the check for an existing
    // folder answers before that matters.
    EXPECT_FALSE(createFolders(scratch / "a/b/c/"));

    writeText(scratch / "file", "x");
    // Here mkdir meets the file itself and EEXIST stands. One level deeper, the same EEXIST comes
    // from creating the parent and is turned into ENOTDIR.
    EXPECT_EQ(errnoOf([&] { createFolders(scratch / "file"); }), EEXIST);
    EXPECT_EQ(errnoOf([&] { createFolders(scratch / "file/below"); }), ENOTDIR);
}

TEST(CreateFoldersTest, ReportsPermissionFailures) {
    if (geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    ScratchFolder scratch;
    // Mode 0500 lets the owner list and enter the folder but add nothing to it.
    ASSERT_TRUE(createFolders(scratch / "locked", 0500));
    EXPECT_EQ(errnoOf([&] { createFolders(scratch / "locked/inner"); }), EACCES);
}

// renameat2 as a file system that does not know RENAME_NOREPLACE.
int refusingRenameat2(int, const char*, int, const char*, unsigned int) {
    // One of the three errors that flagRefused accepts, so the link path runs; another errno would
    // be thrown as it is.
    errno = EINVAL;
    return -1;
}

// The parameter is true for the link fallback and false for the kernel's flag.
class RenameExclusiveTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (GetParam()) detail::setRenameat2ForTesting(&refusingRenameat2);
    }
    // Runs for both parameters; null selects the real renameat2, whether or not it was replaced.
    void TearDown() override { detail::setRenameat2ForTesting(nullptr); }
    ScratchFolder scratch;
};

TEST_P(RenameExclusiveTest, MovesToAFreeName) {
    writeText(scratch / "from", "payload");
    FileIdentity before = statusOf(scratch / "from", Links::follow)->identity;
    renameExclusive(scratch / "from", scratch / "to");
    EXPECT_FALSE(std::filesystem::exists(scratch / "from"));
    EXPECT_EQ(readText(scratch / "to"), "payload");
    FileIdentity after = statusOf(scratch / "to", Links::follow)->identity;
    // A copy would have another inode, so equality shows that the file itself moved.
    EXPECT_EQ(after, before);
    // Had the fallback left the old name in place, the count would be 2.
    EXPECT_EQ(statusOf(scratch / "to", Links::follow)->linkCount, 1u);
}

TEST_P(RenameExclusiveTest, NeverReplacesAnExistingName) {
    writeText(scratch / "from", "new");
    writeText(scratch / "to", "old");
    EXPECT_EQ(errnoOf([&] { renameExclusive(scratch / "from", scratch / "to"); }), EEXIST);
    EXPECT_EQ(readText(scratch / "from"), "new");
    EXPECT_EQ(readText(scratch / "to"), "old");
    // A dangling symbolic link is an entry too.
    std::filesystem::create_symlink("nowhere", scratch / "link");
    // The name itself is what counts here. A check that followed the link would find nothing and
    // take the name for free.
    EXPECT_EQ(errnoOf([&] { renameExclusive(scratch / "from", scratch / "link"); }), EEXIST);
    EXPECT_EQ(readText(scratch / "from"), "new");
    // The three are from, to and link; a failed move adds no name and removes none.
    EXPECT_EQ(entriesIn(scratch.path()), 3u);
}

TEST_P(RenameExclusiveTest, MissingSourceFails) {
    EXPECT_EQ(errnoOf([&] { renameExclusive(scratch / "nothing", scratch / "to"); }), ENOENT);
    EXPECT_FALSE(std::filesystem::exists(scratch / "to"));
}

TEST_P(RenameExclusiveTest, WorksBetweenFolderDescriptors) {
    createFolders(scratch / "in");
    createFolders(scratch / "out");
    writeText(scratch / "in/file", "x");
    int in = open((scratch / "in").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int out = open((scratch / "out").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    renameExclusiveAt(in, "file", out, "moved");
    EXPECT_EQ(readText(scratch / "out/moved"), "x");
    // The first move freed the old name, so a second file can take it and meet a target that is
    // now in use.
    writeText(scratch / "in/file", "y");
    EXPECT_EQ(errnoOf([&] { renameExclusiveAt(in, "file", out, "moved"); }), EEXIST);
    close(in);
    close(out);
}

// The lambda gives each run a readable suffix, as in
// Paths/RenameExclusiveTest.MissingSourceFails/LinkFallback.
INSTANTIATE_TEST_SUITE_P(Paths, RenameExclusiveTest, ::testing::Values(false, true),
                         [](const auto& info) {
                             return info.param ? std::string("LinkFallback")
                                               : std::string("NoReplaceFlag");
                         });

TEST(WriteFileAtomicallyTest, WritesAndReplacesWholeFiles) {
    ScratchFolder scratch;
    auto target = scratch / "settings.json";
    writeFileAtomically(target, "first");
    EXPECT_EQ(readText(target), "first");
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The length 7 counts s, e, the zero byte, c, o, n and d; without it the string would end
    // after "se".
    writeFileAtomically(target, std::string("se\0cond", 7));
    EXPECT_EQ(readText(target), std::string("se\0cond", 7));
    // With nothing to write, the loop in writeAll never runs, yet the empty file must still
    // replace the old one.
    writeFileAtomically(target, "");
    EXPECT_EQ(readText(target), "");
    EXPECT_EQ(entriesIn(scratch.path()), 1u);  // no temporary left behind
}

TEST(WriteFileAtomicallyTest, FailureLeavesTheOldFileAndNoTemporary) {
    ScratchFolder scratch;
    // The target is a folder that holds something: the rename must fail.
    createFolders(scratch / "busy");
    writeText(scratch / "busy/inside", "keep");
    // Any errno will do: the point is that the call fails and the folder survives.
    EXPECT_NE(errnoOf([&] { writeFileAtomically(scratch / "busy", "data"); }), 0);
    EXPECT_EQ(readText(scratch / "busy/inside"), "keep");
    // Only busy remains, so the hidden name needed for the rename is gone again.
    EXPECT_EQ(entriesIn(scratch.path()), 1u);
    // A missing folder fails before anything is written.
    EXPECT_EQ(errnoOf([&] { writeFileAtomically(scratch / "none/file", "x"); }), ENOENT);
}

// Passing RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the signal ignored,
// write fails with EFBIG instead.
TEST(WriteFileAtomicallyTest, FailedWriteKeepsTheOldFile) {
    ScratchFolder scratch;
    auto target = scratch / "resume";
    writeFileAtomically(target, "old");
    // A file size limit makes the write itself fail (EFBIG), even as root.
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit drops; the hard limit stays, so the old value can be set again without
    // privileges.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int error = errnoOf([&] { writeFileAtomically(target, std::string(4096, 'x')); });
    // Restored before the checks, because the limit covers the whole process, including a test log
    // written to a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(readText(target), "old");
    EXPECT_EQ(entriesIn(scratch.path()), 1u);
}

}  // namespace
}  // namespace mirl::platform::files
