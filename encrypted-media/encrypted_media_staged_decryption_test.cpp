/*
 * Tests staging from a real encrypted file through commit, removal, preservation and cancellation.
 * The fixture encrypts a small patterned file in "in" and stages its decryption in "out", and the
 * tests then compare folder entries, bytes and error cases. The suite runs with both values of a
 * boolean parameter, and named() tells the tests whether the staged file shows up in the folder
 * under a hidden name.
 */
#include "encrypted-media/encrypted_media_staged_decryption.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "encrypted-media/cancellation_error.h"
#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_reader.h"
#include "encrypted-media/encrypted_media_test_support.h"

namespace mirl {
namespace {

namespace format = EncryptedMediaFormat;
namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::fastRounds;
using testing::password;

// Holds the input, its reader and the helpers that hide the difference between named and unnamed
// staging, so one test body serves both kinds.
class StagedDecryptionTest : public testing::FileKindTest {
  protected:
    void SetUp() override {
        FileKindTest::SetUp();
        // 196617 bytes with 65536-byte chunks make three full chunks and a last one of 9 bytes, so
        // the short final chunk is covered too.
        plain_ = testing::patternBytes(3 * 65536 + 9);
        fs::create_directory(path("in"));
        fs::create_directory(path("out"));
        testing::writeFile(path("in/a.mp4"), plain_);
        format::encrypt(path("in/a.mp4"), path("in/a.mirl"), password, false, 65536, fastRounds);
        reader_ = format::open(path("in/a.mirl"), password);
    }
    std::unique_ptr<EncryptedMediaStagedDecryption> stage(
        const std::string& name = "movie.mp4", EncryptedMediaCancellation* token = nullptr,
        const EncryptedMediaProgressHandler& progress = {}) {
        return format::stageDecryption(*reader_, path("out") / name, token, progress);
    }
    std::vector<std::string> outEntries() { return testing::folderEntries(path("out")); }
    // What "out" holds while `name` is staged there.
    std::vector<std::string> stagedEntries(const std::string& name) const {
        // An unnamed file has no folder entry, so the folder must look empty while it is staged.
        if (named()) return {name};
        return {};
    }
    // Changes the staged file's modification time, through its name or,
    // while it has none, through this process's descriptor of it.
    void touch(const EncryptedMediaStagedDecryption& staged) const {
        fs::path file = staged.temporaryURL();
        if (!named()) {
            // Linux shows an unnamed file's descriptor as a link to its folder followed by "/#"
            // and a number. That prefix finds the staged file among this process's descriptors
            // without access to the object's private fields.
            const std::string unnamed = path("out").string() + "/#";
            for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
                std::error_code ignored;
                if (fs::read_symlink(entry.path(), ignored).string().rfind(unnamed, 0) == 0)
                    file = entry.path();
            }
        }
        // Only the modification time changes; UTIME_OMIT leaves the access time alone, and size
        // and inode stay equal. A refusal after this call therefore proves that the time is part
        // of the comparison. The zero flag in the next call lets it follow the /proc link to the
        // file.
        struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    }

    std::vector<std::uint8_t> plain_;
    std::shared_ptr<EncryptedMediaReader> reader_;
};

TEST_P(StagedDecryptionTest, StagesHiddenThenCommitsExclusively) {
    std::vector<std::uint64_t> seen;
    auto staged = stage("movie.MKV", nullptr,
                        [&](const EncryptedMediaProgress& p) { seen.push_back(p.completedBytes); });
    // One report more than the four chunks of the input.
    EXPECT_EQ(seen.size(), 5u);
    const std::string name = staged->temporaryURL().filename().string();
    EXPECT_EQ(name.rfind(".mirl-restoring-", 0), 0u);
    EXPECT_TRUE(name.ends_with(".mkv"));
    // The prefix has 16 characters, the UUID text 36 and ".mkv" 4, so the name has 56.
    EXPECT_EQ(name.size(), std::string(".mirl-restoring-").size() + 36 + 4);
    EXPECT_EQ(outEntries(), stagedEntries(name));
    EXPECT_EQ(staged->recoveryURL(), path("out") / name);

    staged->commit();
    EXPECT_TRUE(staged->isCommitted());
    EXPECT_THAT(outEntries(), ElementsAre("movie.MKV"));
    EXPECT_EQ(testing::readFile(path("out/movie.MKV")), plain_);
    EXPECT_EQ(staged->recoveryURL(), path("out/movie.MKV"));
    // The state is no longer staged, so a second commit is refused before it touches the disk.
    EXPECT_MEDIA_ERROR(staged->commit(), outputChangedDuringWrite);

    staged->removeCommittedIfUnchanged();
    EXPECT_TRUE(outEntries().empty());
    // Taking the file back moves the state on to discarded, so the object does not go on reporting
    // a commit.
    EXPECT_FALSE(staged->isCommitted());
}

TEST_P(StagedDecryptionTest, NoExtensionGivesTmp) {
    auto staged = stage("movie");
    EXPECT_TRUE(staged->temporaryURL().filename().string().ends_with(".tmp"));
}

// The refusals differ by target: an existing file, a symbolic link, a folder name and the reader's
// own input. The last list shows that none of them left a staged file behind or altered the
// existing entries.
TEST_P(StagedDecryptionTest, RefusesBadOutputsBeforeStaging) {
    testing::writeFile(path("out/taken.mp4"), {1});
    EXPECT_MEDIA_ERROR(stage("taken.mp4"), outputAlreadyExists);
    fs::create_symlink(path("out/taken.mp4"), path("out/link.mp4"));
    EXPECT_MEDIA_ERROR(stage("link.mp4"), invalidOutputTarget);
    EXPECT_MEDIA_ERROR(format::stageDecryption(*reader_, path("out") / "..", nullptr, {}),
                       invalidOutputTarget);
    // The input exists as well, so this also shows that the comparison with the input comes before
    // the check for an existing output.
    EXPECT_MEDIA_ERROR(format::stageDecryption(*reader_, path("in/a.mirl"), nullptr, {}),
                       inputAndOutputAreSame);
    EXPECT_THAT(outEntries(), ElementsAre("link.mp4", "taken.mp4"));
}

TEST_P(StagedDecryptionTest, ReleaseRemovesUnlessPreserved) {
    // The returned object is a temporary, destroyed at the end of this statement, so its
    // destructor has run before the folder is examined.
    stage("a.mp4");
    EXPECT_TRUE(outEntries().empty());
    fs::path kept;
    {
        auto staged = stage("b.mp4");
        // Preserving gives an unnamed file its hidden name, so the file must outlive the object in
        // both kinds.
        kept = staged->preserveForRecovery();
    }
    EXPECT_THAT(outEntries(), ElementsAre(kept.filename().string()));
    EXPECT_EQ(testing::readFile(kept), plain_);
}

TEST_P(StagedDecryptionTest, CommitRefusesWhenAnythingChanged) {
    {
        auto staged = stage("a.mp4");
        // The output name is taken after staging, which the early check in create cannot see;
        // commit has to find it and leave the other file's bytes alone.
        testing::writeFile(path("out/a.mp4"), {5});
        EXPECT_MEDIA_ERROR(staged->commit(), outputChangedDuringWrite);
        EXPECT_EQ(testing::readFile(path("out/a.mp4")), std::vector<std::uint8_t>{5});
        // Removed by hand so that the final check for an empty folder speaks only of staged files.
        fs::remove(path("out/a.mp4"));
    }
    {
        auto staged = stage("b.mp4");
        touch(*staged);
        EXPECT_MEDIA_ERROR(staged->commit(), outputChangedDuringWrite);
        EXPECT_FALSE(staged->isCommitted());
        if (named()) {
            // It was changed, so neither discard nor release removes it.
            EXPECT_MEDIA_ERROR(staged->discard(), temporaryOutputRecoveryRequired);
            // The destructor would keep the changed file, so the test deletes it to leave the
            // folder empty.
            fs::remove(staged->temporaryURL());
        } else {
            // Without a name nobody else can have kept it.
            staged->discard();
        }
    }
    EXPECT_TRUE(outEntries().empty());
}

// The commit compares the folder's path and fails, while the discard works through the held
// descriptor and so still reaches the file in "moved".
TEST_P(StagedDecryptionTest, MovedFolderFailsCommitButStillCleansUp) {
    auto staged = stage("a.mp4");
    fs::rename(path("out"), path("moved"));
    EXPECT_MEDIA_ERROR(staged->commit(), outputChangedDuringWrite);
    EXPECT_EQ(testing::folderEntries(path("moved")).size(), named() ? 1u : 0u);
    staged->discard();
    EXPECT_TRUE(testing::folderEntries(path("moved")).empty());
}

TEST_P(StagedDecryptionTest, EditedCommittedFileIsLeftForTheUser) {
    auto staged = stage("a.mp4");
    staged->commit();
    // Two bytes replace 196617, so the size alone already breaks the match with the recorded
    // identity.
    testing::writeFile(path("out/a.mp4"), {1, 2});
    try {
        staged->removeCommittedIfUnchanged();
        ADD_FAILURE();
    } catch (const EncryptedMediaError& error) {
        EXPECT_EQ(error,
                  EncryptedMediaError::temporaryOutputRecoveryRequired(path("out/a.mp4").string()));
    }
    // The refused removal leaves the state committed, which is also why the error above names the
    // output rather than the hidden file.
    EXPECT_TRUE(staged->isCommitted());
    EXPECT_THAT(outEntries(), ElementsAre("a.mp4"));
}

TEST_P(StagedDecryptionTest, CancellationDuringOrAfterStaging) {
    EncryptedMediaCancellation during;
    EXPECT_THROW(stage("a.mp4", &during,
                       [&](const EncryptedMediaProgress& p) {
                           // Cancels once the first of four chunks is reported, so the partly
                           // written file must be cleaned up by create itself, before any object
                           // exists to do it.
                           if (p.completedBytes == 65536) during.cancel();
                       }),
                 CancellationError);
    EXPECT_TRUE(outEntries().empty());

    EncryptedMediaCancellation after;
    auto staged = stage("b.mp4", &after);
    after.cancel();
    // The token is cancelled after staging has finished. The commit must stop before it names the
    // file, leaving it staged so that the discard below still applies.
    EXPECT_THROW(staged->commit(&after), CancellationError);
    EXPECT_FALSE(staged->isCommitted());
    staged->discard();
    EXPECT_TRUE(outEntries().empty());
}

TEST_P(StagedDecryptionTest, StagingDoesNotDisturbTheGivenReadersCache) {
    // Puts a chunk into the reader's cache first; staging that shared this cache would raise the
    // miss count compared below.
    reader_->readPlaintext(0, 10);
    const auto misses = reader_->cacheMissCount();
    // The temporary object is destroyed right after its commit, and the output must survive that.
    stage("a.mp4")->commit();
    EXPECT_EQ(reader_->cacheMissCount(), misses);
    EXPECT_EQ(testing::readFile(path("out/a.mp4")), plain_);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StagedDecryptionTest, ::testing::Values(false, true),
                         testing::fileKindName);

}  // namespace
}  // namespace mirl
