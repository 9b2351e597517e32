// Snapshots and quarantine of a plain source: a file changed, relinked or
// replaced underneath is never deleted, and every failure leaves the file
// in its place or where the error says.
#include "encrypted-media/encrypted_media_source_snapshot.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include "encrypted-media/encrypted_media_protection_error.h"
#include "encrypted-media/encrypted_media_quarantined_file.h"
#include "encrypted-media/encrypted_media_test_support.h"
#include "platform/files/file_operations.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using Case = EncryptedMediaProtectionError::Case;
using testing::folderEntries;

// Gives each test a folder holding clip.mp4 with 4096 known bytes, so that a test can prove by
// content, not just by name, that the source survived.
class SourceSnapshotTest : public testing::TemporaryFolderTest {
  protected:
    void SetUp() override {
        TemporaryFolderTest::SetUp();
        testing::writeFile(source(), bytes);
    }
    fs::path source() const { return path("clip.mp4"); }

    // Initialised together with the fixture object and therefore ready when SetUp writes it to the
    // file.
    const std::vector<std::uint8_t> bytes = testing::patternBytes(4096);
};

// Returns the kind of the protection error the action throws. Without an error it records a
// failure and returns a kind that no test here expects, so the caller's comparison fails as well.
// Exceptions of other types pass through to the test framework.
template <typename Action>
Case failureOf(Action action) {
    try {
        action();
    } catch (const EncryptedMediaProtectionError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no error";
    return Case::playbackAdoptionFailed;
}

// The symbolic link points to a valid source and is still refused, because capture looks at the
// link itself. /dev/null exists and can be opened but is a device, not a regular file.
TEST_F(SourceSnapshotTest, OnlyASingleLinkRegularFileCanBeCaptured) {
    fs::create_symlink(source(), path("link.mp4"));
    fs::create_directory(path("folder"));
    EXPECT_EQ(failureOf([&] { EncryptedMediaSourceSnapshot::capture(path("link.mp4")); }),
              Case::invalidSource);
    EXPECT_EQ(failureOf([&] { EncryptedMediaSourceSnapshot::capture(path("folder")); }),
              Case::invalidSource);
    EXPECT_EQ(failureOf([&] { EncryptedMediaSourceSnapshot::capture(path("missing.mp4")); }),
              Case::invalidSource);
    EXPECT_EQ(failureOf([&] { EncryptedMediaSourceSnapshot::capture("/dev/null"); }),
              Case::invalidSource);
    // The link count belongs to the inode, so capturing the first name notices the second one.
    fs::create_hard_link(source(), path("second.mp4"));
    EXPECT_EQ(failureOf([&] { EncryptedMediaSourceSnapshot::capture(source()); }),
              Case::sourceHasMultipleLinks);
}

// Each change between the snapshot and the removal keeps the file.
TEST_F(SourceSnapshotTest, AChangedSourceIsNeverRemoved) {
    // `name` labels the case in a failure message; `apply` alters the file at the given path after
    // the snapshot was taken.
    struct Change {
        const char* name;
        std::function<void(const fs::path&)> apply;
    };
    const std::vector<Change> changes = {
        {"grown", [](const fs::path& file) { fs::resize_file(file, 5000); }},
        {"touched to the nanosecond",
         [](const fs::path& file) {
             struct stat status {};
             ::stat(file.c_str(), &status);
             timespec times[2] = {status.st_atim, status.st_mtim};
             // Only the nanoseconds of the modification time move; size, inode and seconds stay
             // the same. The remainder wraps 999999999 to 0, because 1000000000 is out of range
             // for this field.
             times[1].tv_nsec = (times[1].tv_nsec + 1) % 1000000000;
             ::utimensat(AT_FDCWD, file.c_str(), times, 0);
         }},
        {"replaced by another file",
         [](const fs::path& file) {
             // The replacement has the source's length, so the size cannot give it away. Both
             // files exist at once before the rename, which guarantees different inodes.
             testing::writeFile(file.string() + ".new", testing::patternBytes(4096));
             fs::rename(file.string() + ".new", file);
         }},
        {"given a second link",
         [](const fs::path& file) { fs::create_hard_link(file, file.string() + ".link"); }},
        {"removed", [](const fs::path& file) { fs::remove(file); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // Every case starts from a fresh folder, since the one before may leave an altered file or
        // an extra link behind.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        testing::writeFile(source(), bytes);
        const auto snapshot = EncryptedMediaSourceSnapshot::capture(source());
        change.apply(source());
        // Listed after the change but before the attempt, so the comparison shows what the attempt
        // itself did. For "removed" both lists are empty; for the second link both hold two names.
        const auto before = folderEntries(folder_);
        // Each of these changes is caught by the first check in quarantineIfUnchanged, before
        // anything is renamed.
        EXPECT_EQ(failureOf([&] { snapshot.removeIfUnchanged(source()); }), Case::sourceChanged);
        EXPECT_EQ(folderEntries(folder_), before);
    }
}

TEST_F(SourceSnapshotTest, AnUnchangedSourceIsRemovedWithoutLeavingAQuarantineFile) {
    const auto snapshot = EncryptedMediaSourceSnapshot::capture(source());
    // The source is the only file the fixture writes, so an empty folder afterwards means that the
    // file moved aside was also deleted.
    snapshot.removeIfUnchanged(source());
    EXPECT_TRUE(folderEntries(folder_).empty());
}

// Where the file system refuses RENAME_NOREPLACE, the move links and unlinks.
TEST_F(SourceSnapshotTest, TheLinkFallbackQuarantinesAndRemovesToo) {
    platform::files::detail::setRenameat2ForTesting(
        [](int, const char*, int, const char*, unsigned int) {
            errno = EINVAL;
            return -1;
        });
    const auto snapshot = EncryptedMediaSourceSnapshot::capture(source());
    snapshot.quarantineIfUnchanged(source()).restore();
    EXPECT_EQ(testing::readFile(source()), bytes);
    // capture refuses a file with two links, so a fresh capture also shows that the fallback
    // dropped the old name after linking the new one.
    EncryptedMediaSourceSnapshot::capture(source()).removeIfUnchanged(source());
    // The hook is not tied to the fixture, so it has to be reset here or it would reach the tests
    // that follow.
    platform::files::detail::setRenameat2ForTesting(nullptr);
    EXPECT_TRUE(folderEntries(folder_).empty());
}

TEST_F(SourceSnapshotTest, TheQuarantineIsAHiddenFileInTheSameFolder) {
    const auto snapshot = EncryptedMediaSourceSnapshot::capture(source());
    const EncryptedMediaQuarantinedFile quarantined = snapshot.quarantineIfUnchanged(source());
    EXPECT_EQ(quarantined.quarantineURL.parent_path(), folder_);
    // The pattern asks for a version 4 UUID in lower case: the third group starts with 4 and the
    // fourth with 8, 9, a or b.
    EXPECT_TRUE(
        std::regex_match(quarantined.quarantineURL.filename().string(),
                         std::regex(R"(\.mirl-quarantine-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-)"
                                    R"([89ab][0-9a-f]{3}-[0-9a-f]{12}\.tmp)")));
    EXPECT_FALSE(fs::exists(source()));
    quarantined.restore();
    EXPECT_EQ(testing::readFile(source()), bytes);
    EXPECT_EQ(folderEntries(folder_), std::vector<std::string>{"clip.mp4"});
    // A second restore finds nothing to put back.
    EXPECT_EQ(failureOf([&] { quarantined.restore(); }), Case::sourceChanged);
}

// The callback runs after the rename, so its exception forces the file to travel back. The caller
// sees sourceChanged and not the runtime_error, because quarantineIfUnchanged replaces whatever
// the callback threw.
TEST_F(SourceSnapshotTest, AFailedStepAfterTheMovePutsTheSourceBack) {
    const auto snapshot = EncryptedMediaSourceSnapshot::capture(source());
    EXPECT_EQ(failureOf([&] {
                  snapshot.quarantineIfUnchanged(source(),
                                                 [] { throw std::runtime_error("adopt failed"); });
              }),
              Case::sourceChanged);
    EXPECT_EQ(folderEntries(folder_), std::vector<std::string>{"clip.mp4"});
    EXPECT_EQ(testing::readFile(source()), bytes);
}

// A new file took the source's name while it was quarantined: it is not
// replaced, and the error says where the source lies.
TEST_F(SourceSnapshotTest, ATakenNameNamesWhereTheSourceLies) {
    const auto snapshot = EncryptedMediaSourceSnapshot::capture(source());
    try {
        // The callback writes a new clip.mp4 while the original lies in quarantine, then throws.
        // The exclusive rename back finds the name taken, and that second failure becomes
        // sourceRecoveryRequired.
        snapshot.quarantineIfUnchanged(source(), [&] {
            testing::writeFile(source(), {1, 2, 3});
            throw std::runtime_error("adopt failed");
        });
        FAIL() << "no error";
    } catch (const EncryptedMediaProtectionError& error) {
        // An assertion that ends the test, because for another kind the text need not be a path
        // that can be read below.
        ASSERT_EQ(error.kind(), Case::sourceRecoveryRequired);
        // The text is the bare quarantine path, so the original bytes can be read straight from
        // it. The description shown to the user must contain that same path.
        EXPECT_EQ(testing::readFile(error.text()), bytes);
        EXPECT_NE(error.errorDescription().find(error.text()), std::string::npos);
    }
    // The newcomer keeps its three bytes: neither the failed way back nor the error handling
    // touched it.
    EXPECT_EQ(testing::readFile(source()), (std::vector<std::uint8_t>{1, 2, 3}));
}

// An ordinary POSIX rename would silently replace other.mp4. Reading both files back shows that
// the refusal left the target's single byte and the source's 4096 bytes alone.
TEST_F(SourceSnapshotTest, AnExclusiveRenameNeverReplacesAnEntry) {
    testing::writeFile(path("other.mp4"), {9});
    EXPECT_EQ(failureOf([&] {
                  EncryptedMediaSourceSnapshot::renameExclusively(source(), path("other.mp4"));
              }),
              Case::sourceChanged);
    EXPECT_EQ(testing::readFile(path("other.mp4")), std::vector<std::uint8_t>{9});
    EXPECT_EQ(testing::readFile(source()), bytes);
}

// Covers three ways a text is formed: a fixed sentence, a sentence with the path at its end, and a
// message used as the whole text. Equality looks at the text as well as the kind, so "x" equals
// "x" but not "y".
TEST_F(SourceSnapshotTest, ErrorTextsCarryTheirPathOrMessage) {
    EXPECT_EQ(EncryptedMediaProtectionError(Case::sourceChanged).errorDescription(),
              "The source changed while it was being protected and was not removed.");
    EXPECT_EQ(EncryptedMediaProtectionError::sourceRecoveryRequired("/a/b").errorDescription(),
              "The plaintext source was preserved but could not be restored automatically. "
              "Recover it from: /a/b");
    EXPECT_EQ(
        EncryptedMediaProtectionError::playbackValidationFailed("No video.").errorDescription(),
        "No video.");
    EXPECT_EQ(EncryptedMediaProtectionError::playbackValidationFailed("x"),
              EncryptedMediaProtectionError::playbackValidationFailed("x"));
    EXPECT_FALSE(EncryptedMediaProtectionError::playbackValidationFailed("x") ==
                 EncryptedMediaProtectionError::playbackValidationFailed("y"));
}

}  // namespace
}  // namespace mirl
