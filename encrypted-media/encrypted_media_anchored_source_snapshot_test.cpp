// The folder-anchored snapshot of an encrypted source: names are resolved in
// the folder that was checked, a folder swapped underneath stops every move,
// and the quarantined file ends removed or restored exactly once.
#include "encrypted-media/encrypted_media_anchored_source_snapshot.h"

#include <gtest/gtest.h>

#include "encrypted-media/cancellation_error.h"
#include "encrypted-media/encrypted_media_anchored_quarantined_file.h"
#include "encrypted-media/encrypted_media_reader.h"
#include "encrypted-media/encrypted_media_restoration_error.h"
#include "encrypted-media/encrypted_media_test_support.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using Case = EncryptedMediaRestorationError::Case;
using Snapshot = EncryptedMediaAnchoredSourceSnapshot;
using State = EncryptedMediaAnchoredQuarantinedFile::State;
using testing::folderEntries;

// Returns the kind of the restoration error the action throws. An exception of another type passes
// through to the test, and without any exception the test is marked failed and a case that none of
// these tests expects is returned.
template <typename Action>
Case failureOf(Action action) {
    try {
        action();
    } catch (const EncryptedMediaRestorationError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no error";
    return Case::seekValidationFailed;
}

// Each test starts with a folder "media" holding one file, clip.mirl, of 4096 pattern bytes. That
// is no real container, yet enough for capture(); the test that opens a reader seals a proper one
// over it first.
class AnchoredSnapshotTest : public testing::TemporaryFolderTest {
  protected:
    void SetUp() override {
        TemporaryFolderTest::SetUp();
        fs::create_directory(media());
        testing::writeFile(source(), bytes);
    }
    fs::path media() const { return path("media"); }
    fs::path source() const { return media() / "clip.mirl"; }

    const std::vector<std::uint8_t> bytes = testing::patternBytes(4096);
};

TEST_F(AnchoredSnapshotTest, OnlyASingleLinkContainerFileCanBeCaptured) {
    testing::writeFile(media() / "CLIP2.MIRL", bytes);
    EXPECT_NO_THROW(Snapshot::capture(media() / "CLIP2.MIRL"));
    testing::writeFile(media() / "clip.mp4", bytes);
    fs::create_symlink(source(), media() / "link.mirl");
    fs::create_directory(media() / "folder.mirl");
    // One reason for refusal each: wrong extension, symbolic link, directory, missing file, and a
    // parent folder that does not exist, whose std::system_error capture() turns into
    // invalidSource.
    for (const fs::path& refused :
         {media() / "clip.mp4", media() / "link.mirl", media() / "folder.mirl",
          media() / "missing.mirl", path("nowhere") / "clip.mirl"}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(failureOf([&] { Snapshot::capture(refused); }), Case::invalidSource);
    }
    // The second name raises the link count of the file itself, so even the original name,
    // accepted until now, is refused.
    fs::create_hard_link(source(), media() / "second.mirl");
    EXPECT_EQ(failureOf([&] { Snapshot::capture(source()); }), Case::invalidSource);
}

TEST_F(AnchoredSnapshotTest, UnsafeNamesAreRefusedBeforeTouchingAnything) {
    EncryptedMediaAnchoredDirectory directory(media());
    // The last name is built with an explicit length of 3; without it the string would end at the
    // NUL and be the harmless "a".
    for (const std::string& name : {std::string(), std::string("."), std::string(".."),
                                    std::string("a/b"), std::string("a\0b", 3)}) {
        EXPECT_FALSE(EncryptedMediaAnchoredDirectory::isSafeEntryName(name));
        EXPECT_EQ(failureOf([&] { directory.unlink(name); }), Case::sourceChanged);
        // The first name is valid and exists, so the refusal can come from the target name alone.
        EXPECT_EQ(failureOf([&] { directory.renameExclusively("clip.mirl", name); }),
                  Case::sourceChanged);
        EXPECT_EQ(failureOf([&] { directory.entryIdentity(name); }), Case::sourceChanged);
    }
    EXPECT_EQ(folderEntries(media()), std::vector<std::string>{"clip.mirl"});
}

TEST_F(AnchoredSnapshotTest, AFolderSwappedUnderneathStopsEveryMove) {
    auto snapshot = Snapshot::capture(source());
    fs::rename(media(), path("moved"));
    fs::create_directory(media());
    testing::writeFile(source(), bytes);
    EXPECT_EQ(failureOf([&] { snapshot->validateUnchanged(); }), Case::sourceChanged);
    EXPECT_EQ(failureOf([&] { snapshot->quarantineIfUnchanged(); }), Case::sourceChanged);
    EXPECT_EQ(folderEntries(media()), std::vector<std::string>{"clip.mirl"});
    EXPECT_EQ(folderEntries(path("moved")), std::vector<std::string>{"clip.mirl"});
}

TEST_F(AnchoredSnapshotTest, AChangedSourceIsNotQuarantined) {
    auto snapshot = Snapshot::capture(source());
    // Shrinking from 4096 to 10 bytes keeps device and inode, so the refusal shows that the
    // recorded identity covers more than those two.
    fs::resize_file(source(), 10);
    EXPECT_EQ(failureOf([&] { snapshot->quarantineIfUnchanged(); }), Case::sourceChanged);
    EXPECT_EQ(folderEntries(media()), std::vector<std::string>{"clip.mirl"});
}

TEST_F(AnchoredSnapshotTest, RemovedOnceAndNeverRestoredAfterwards) {
    auto quarantined = Snapshot::capture(source())->quarantineIfUnchanged();
    EXPECT_EQ(quarantined->quarantineURL().parent_path(), media());
    // rfind with position 0 can match at the start alone, which makes this a prefix test.
    EXPECT_EQ(quarantined->quarantineURL().filename().string().rfind(".mirl-quarantine-", 0), 0u);
    EXPECT_FALSE(fs::exists(source()));
    quarantined->remove();
    EXPECT_TRUE(folderEntries(media()).empty());
    // Repeating the same ending does nothing, while the opposite one is an error, and the state
    // stays removed after both.
    EXPECT_NO_THROW(quarantined->remove());
    EXPECT_EQ(failureOf([&] { quarantined->restore(); }), Case::sourceChanged);
    EXPECT_EQ(quarantined->state(), State::removed);
}

TEST_F(AnchoredSnapshotTest, RestoredOnceAndNeverRemovedAfterwards) {
    auto quarantined = Snapshot::capture(source())->quarantineIfUnchanged();
    quarantined->restore();
    // The content is read back through the original name, so the file itself has returned and not
    // just an entry called clip.mirl.
    EXPECT_EQ(testing::readFile(source()), bytes);
    EXPECT_NO_THROW(quarantined->restore());
    EXPECT_EQ(failureOf([&] { quarantined->remove(); }), Case::sourceChanged);
    EXPECT_EQ(folderEntries(media()), std::vector<std::string>{"clip.mirl"});
}

// With the source's name taken, remove() refuses and deletes neither file. The state stays
// quarantined, because a refused call is not an ending.
TEST_F(AnchoredSnapshotTest, ANewFileUnderTheSourceNameKeepsTheQuarantinedOne) {
    auto quarantined = Snapshot::capture(source())->quarantineIfUnchanged();
    testing::writeFile(source(), {7});
    EXPECT_EQ(failureOf([&] { quarantined->remove(); }), Case::sourceChanged);
    EXPECT_EQ(testing::readFile(quarantined->quarantineURL()), bytes);
    EXPECT_EQ(testing::readFile(source()), std::vector<std::uint8_t>{7});
    EXPECT_EQ(quarantined->state(), State::quarantined);
}

// The rollback after a failing step: a cancellation is passed on, anything
// else becomes sourceChanged; the entry goes back even when it was touched
// (same device and inode), though it is then no longer removable.
TEST_F(AnchoredSnapshotTest, AFailedStepPutsTheSourceBack) {
    auto snapshot = Snapshot::capture(source());
    EXPECT_THROW(snapshot->quarantineIfUnchanged([] { throw CancellationError(); }),
                 CancellationError);
    EXPECT_EQ(folderEntries(media()), std::vector<std::string>{"clip.mirl"});
    EXPECT_EQ(failureOf([&] {
                  // The step does not know the hidden name, so it resizes whatever the folder
                  // holds, which is the quarantined file alone. It throws nothing itself: the
                  // failure comes from the identity check that follows the step.
                  snapshot->quarantineIfUnchanged([&] {
                      for (const auto& entry : fs::directory_iterator(media()))
                          fs::resize_file(entry.path(), 100);
                  });
              }),
              Case::sourceChanged);
    EXPECT_EQ(folderEntries(media()), std::vector<std::string>{"clip.mirl"});
    // The size of 100 proves that the step ran, and so that the second call got past
    // validateUnchanged(): the move there and back in the first call had left the identity equal.
    EXPECT_EQ(fs::file_size(source()), 100u);
}

TEST_F(AnchoredSnapshotTest, ATakenNameDuringRollbackNamesWhereTheSourceLies) {
    auto snapshot = Snapshot::capture(source());
    try {
        // The step first occupies the original name and then fails, so the rollback finds no free
        // name to return to. The error then replaces the one thrown by the step, and its text is
        // the path under which the original bytes can still be read.
        snapshot->quarantineIfUnchanged([&] {
            testing::writeFile(source(), {7});
            throw std::runtime_error("adopt failed");
        });
        FAIL() << "no error";
    } catch (const EncryptedMediaRestorationError& error) {
        ASSERT_EQ(error.kind(), Case::sourceRecoveryRequired);
        EXPECT_EQ(testing::readFile(error.text()), bytes);
    }
}

TEST_F(AnchoredSnapshotTest, ASnapshotMatchesAReaderOfThatFile) {
    testing::writeFile(path("plain.mp4"), bytes);
    // Sealed before the capture, because the reader needs a real container and the file under this
    // name may be another one afterwards.
    testing::seal(path("plain.mp4"), source(), testing::smallChunk, true);
    auto snapshot = Snapshot::capture(source());
    auto reader = EncryptedMediaFormat::open(source(), testing::password);
    EXPECT_TRUE(snapshot->matches(*reader));
    testing::seal(path("plain.mp4"), media() / "other.mirl");
    auto other = EncryptedMediaFormat::open(media() / "other.mirl", testing::password);
    // Both containers come from the same plain file, so a match depends on which file is open and
    // not on what was encrypted.
    EXPECT_FALSE(snapshot->matches(*other));
}

TEST_F(AnchoredSnapshotTest, RestorationErrorTexts) {
    EXPECT_EQ(
        EncryptedMediaRestorationError::plaintextRecoveryRequired("/x").errorDescription(),
        "The plaintext recovery file could not be cleaned up automatically. Handle it at: /x");
    EXPECT_EQ(EncryptedMediaRestorationError(Case::invalidSource).errorDescription(),
              "The encrypted source must be a regular .mirl file.");
}

}  // namespace
}  // namespace mirl
