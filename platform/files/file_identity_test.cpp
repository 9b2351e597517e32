/*
 * Checks what statusOf and statusAt report about real files in a scratch folder, with the kernel's
 * own stat and times set by hand as the reference. The first test compares fields and three ways
 * of asking: by path, by open descriptor and by name inside an open folder. The second changes a
 * file step by step, expecting unequal identities after each change but a false sameFile only once
 * another file has taken the name. The last covers links, absent names and errors, which come back
 * as a type, as nullopt and as a std::system_error.
 */
#include "platform/files/file_identity.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/files_test_support.h"

namespace mirl::platform::files {
namespace {

using testing::ScratchFolder;
using testing::writeText;

TEST(FileIdentityTest, SnapshotsMatchStat) {
    ScratchFolder folder;
    auto path = folder / "movie.mp4";
    writeText(path, "12345");
    // utimensat takes the access time first and the modification time second. The two differ in
    // both parts, so swapped times or lost nanoseconds show below.
    timespec times[2] = {{1000, 5}, {2000, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    auto status = statusOf(path, Links::follow);
    ASSERT_TRUE(status.has_value());
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(status->type, FileType::regular);
    EXPECT_EQ(status->linkCount, 1u);
    EXPECT_EQ(status->identity.device, info.st_dev);
    EXPECT_EQ(status->identity.inode, info.st_ino);
    EXPECT_EQ(status->identity.size, 5);
    EXPECT_EQ(status->identity.modifiedSeconds, 2000);
    EXPECT_EQ(status->identity.modifiedNanoseconds, 123456789);
    // 1000 s and 5 ns make 1000 * 1000000000 + 5 = 1000000000005 ns.
    EXPECT_EQ(status->accessed.time_since_epoch(), std::chrono::nanoseconds(1000000000005));

    int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    EXPECT_EQ(statusOf(descriptor).identity, status->identity);
    int folderDescriptor = open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_EQ(statusAt(folderDescriptor, "movie.mp4", Links::noFollow)->identity, status->identity);
    close(folderDescriptor);
    close(descriptor);
}

TEST(FileIdentityTest, ComparisonSeesEveryChange) {
    ScratchFolder folder;
    auto path = folder / "a";
    writeText(path, "one");
    FileIdentity before = statusOf(path, Links::follow)->identity;

    // Same content rewritten in place: same file, new modification time.
    timespec later[2] = {{0, UTIME_OMIT}, {before.modifiedSeconds + 10, 1}};
    // UTIME_OMIT leaves the access time alone, so the modification time is the only one set here.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
    FileIdentity touched = statusOf(path, Links::follow)->identity;
    EXPECT_TRUE(touched.sameFile(before));
    EXPECT_NE(touched, before);

    // Only the nanoseconds differ.
    timespec nanos[2] = {{0, UTIME_OMIT}, {touched.modifiedSeconds, 2}};
    // The last step set nanosecond 1 and this one sets 2 in the same second: comparing whole
    // seconds would find no change.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), nanos, 0), 0);
    EXPECT_NE(statusOf(path, Links::follow)->identity, touched);

    // Another file put in its place is not the same file.
    writeText(folder / "b", "one");
    // Both files exist until the rename, so they cannot share an inode number; deleting the first
    // before writing the second could let it be reused.
    std::filesystem::rename(folder / "b", path);
    FileIdentity replaced = statusOf(path, Links::follow)->identity;
    EXPECT_FALSE(replaced.sameFile(before));
}

TEST(FileIdentityTest, LinksMissingNamesAndErrors) {
    ScratchFolder folder;
    writeText(folder / "target", "x");
    std::filesystem::create_symlink("target", folder / "link");
    EXPECT_EQ(statusOf(folder / "link", Links::noFollow)->type, FileType::symbolicLink);
    EXPECT_EQ(statusOf(folder / "link", Links::follow)->type, FileType::regular);
    EXPECT_EQ(statusOf(folder.path(), Links::follow)->type, FileType::directory);
    EXPECT_EQ(statusOf(folder / "missing", Links::follow), std::nullopt);
    std::filesystem::create_symlink("nowhere", folder / "dangling");
    // The link exists, but following it ends at a missing name, and that counts as missing.
    EXPECT_EQ(statusOf(folder / "dangling", Links::follow), std::nullopt);
    // A path through a file is an error, not a missing entry.
    try {
        statusOf(folder / "target" / "below", Links::follow);
        FAIL() << "no error";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOTDIR);
    }
    // The descriptor form returns a plain status, not an optional, so a bad descriptor has to
    // throw.
    EXPECT_THROW(statusOf(-1), std::system_error);
}

}  // namespace
}  // namespace mirl::platform::files
