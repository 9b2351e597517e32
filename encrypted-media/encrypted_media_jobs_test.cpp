// The protect and restore jobs end to end on a real clip, with a fault
// injected at every step: afterwards the disk holds the original, or a whole
// container, at the path the error names, and no step reports success
// falsely.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>

#include "encrypted-media/cancellation_error.h"
#include "encrypted-media/encrypted_media_error.h"
#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_job_test_support.h"
#include "encrypted-media/encrypted_media_plaintext_playback_validator.h"
#include "encrypted-media/encrypted_media_playback_probe.h"
#include "encrypted-media/encrypted_media_protection_error.h"
#include "encrypted-media/encrypted_media_protection_job.h"
#include "encrypted-media/encrypted_media_reader.h"
#include "encrypted-media/encrypted_media_restoration_error.h"
#include "encrypted-media/encrypted_media_restoration_job.h"
#include "encrypted-media/encrypted_media_test_support.h"
#include "platform/dispatch/run_loop.h"
#include "platform/media/testing/test_media.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::dispatch::RunLoop;
using testing::FakeProtectionPlayer;
using testing::FakeRestorationPlayer;
using testing::password;
using testing::readFile;
using PStep = EncryptedMediaProtectionJob::Step;
using RStep = EncryptedMediaRestorationJob::Step;
using PCase = EncryptedMediaProtectionError::Case;
using RCase = EncryptedMediaRestorationError::Case;

// A type of its own lets a test tell the fault it threw from an error the job raises itself, and
// check that the job hands it on instead of turning it into another kind.
struct InjectedFault : std::runtime_error {
    InjectedFault() : std::runtime_error("injected fault") {}
};

// What the events of one job reported. The handlers hold it by reference, so it must outlive their
// last call; the tests declare it before the job and wait for finished before they read the rest.
struct Ending {
    bool finished = false;
    std::exception_ptr error;
    std::vector<double> progress;
    int verifying = 0;
};

// Rethrows the stored exception, as that is the way to learn its type. A null pointer and an
// exception of another type both give nullopt, so asserting the result also asserts that the job
// failed.
template <typename Error>
std::optional<Error> errorAs(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const Error& failure) {
        return failure;
    } catch (...) {
    }
    return std::nullopt;
}

// An empty result after a job means that no dot-named file was left in the folder, whatever the
// rest of its name.
std::vector<std::string> hiddenEntries(const fs::path& folder) {
    std::vector<std::string> hidden;
    for (const auto& name : testing::folderEntries(folder))
        if (name.front() == '.') hidden.push_back(name);
    return hidden;
}

// Gives each test a copy of the clip in a temporary folder. The clip's bytes are also kept in
// memory, so later comparisons don't depend on a file that the job may move or remove.
class JobTest : public testing::TemporaryFolderTest {
  protected:
    void SetUp() override {
        TemporaryFolderTest::SetUp();
        original_ = readFile(platform::media::testing::testMediaPath("basic.mp4"));
        source_ = path("clip.mp4");
        testing::writeFile(source_, original_);
    }

    // A failed ASSERT leaves only this helper, not the test that called it. Callers therefore wrap
    // the call in ASSERT_NO_FATAL_FAILURE; otherwise a test would go on after the 120 second
    // timeout and read an Ending that the job may still be filling.
    void runUntilFinished(Ending& ending) {
        ASSERT_TRUE(RunLoop::runUntil([&] { return ending.finished; }, 120s));
    }

    // Starts a job from clip.mp4 to clip.mirl and returns without waiting for it. The fault hook
    // is given the step the job is at: it may throw to make that step fail, or change something
    // and return to let the job run into it.
    std::shared_ptr<EncryptedMediaProtectionJob> protect(
        Ending& ending, const std::shared_ptr<FakeProtectionPlayer>& player,
        EncryptedMediaProtectionJob::FaultInjection fault = {}) {
        EncryptedMediaProtectionJob::Options options;
        options.pbkdfRounds = testing::fastRounds;
        options.chunkSize = testing::smallChunk;
        options.faultInjection = std::move(fault);
        EncryptedMediaProtectionJob::Events events;
        events.progress = [&ending](double f) { ending.progress.push_back(f); };
        events.verifying = [&ending] { ++ending.verifying; };
        events.finished = [&ending](std::exception_ptr e) {
            ending.error = e;
            ending.finished = true;
        };
        return EncryptedMediaProtectionJob::start(source_, {path("clip.mirl"), password}, player,
                                                  std::move(events), std::move(options));
    }

    // Compares the whole content, so a truncated or rewritten file fails as surely as a missing
    // one.
    void expectSourceIntact() {
        ASSERT_TRUE(fs::exists(source_));
        EXPECT_EQ(readFile(source_), original_);
    }

    std::vector<std::uint8_t> original_;
    fs::path source_;
};

TEST_F(JobTest, ProtectionReplacesThePlainFileWithAProvenContainer) {
    auto player = std::make_shared<FakeProtectionPlayer>();
    Ending ending;
    auto job = protect(ending, player);
    ASSERT_NO_FATAL_FAILURE(runUntilFinished(ending));
    EXPECT_FALSE(ending.error);
    EXPECT_FALSE(fs::exists(source_));
    EXPECT_EQ(testing::plaintextOf(path("clip.mirl")), original_);
    EXPECT_EQ(player->adoptedURL, path("clip.mirl"));
    // Fatal when null, because the next check dereferences the reader.
    ASSERT_TRUE(player->adoptedReader);
    EXPECT_EQ(player->adoptedReader->originalLength(), original_.size());
    EXPECT_EQ(ending.verifying, 1);
    ASSERT_FALSE(ending.progress.empty());
    // Equal neighbours count as sorted: progress may stand still, but it must not go back.
    EXPECT_TRUE(std::is_sorted(ending.progress.begin(), ending.progress.end()));
    EXPECT_EQ(ending.progress.back(), 1.0);
    EXPECT_TRUE(hiddenEntries(folder_).empty());
}

// A failure at any step before the player adopts the container leaves the
// plain file as it was and takes the container away; after adoption the
// plain file is put back and the adopted container stays.
TEST_F(JobTest, ProtectionFaultAtEveryStepKeepsTheOriginal) {
    // The rollback step is left out because it belongs to the way back after a failure; the next
    // test throws there.
    for (const PStep step : {PStep::snapshot, PStep::encrypt, PStep::authenticate, PStep::verify,
                             PStep::quarantine, PStep::adopt, PStep::unlink}) {
        SCOPED_TRACE(static_cast<int>(step));
        auto player = std::make_shared<FakeProtectionPlayer>();
        Ending ending;
        auto job = protect(ending, player, [step](PStep at) {
            if (at == step) throw InjectedFault();
        });
        ASSERT_NO_FATAL_FAILURE(runUntilFinished(ending));
        ASSERT_TRUE(ending.error);
        EXPECT_THROW(std::rethrow_exception(ending.error), InjectedFault);
        expectSourceIntact();
        // At unlink the player has already adopted the container, so removing it would take away
        // the file being played. Both copies must therefore exist and hold the same content.
        if (step == PStep::unlink) {
            EXPECT_EQ(testing::plaintextOf(path("clip.mirl")), original_);
            // Leaves the folder without a container, as the other rounds do, so a step added after
            // this one would start from the same state.
            fs::remove(path("clip.mirl"));
        } else {
            EXPECT_FALSE(fs::exists(path("clip.mirl")));
        }
        EXPECT_TRUE(hiddenEntries(folder_).empty());
    }
}

// Two failures in a row: the refused adoption makes the job undo its work, and the fault at
// rollback keeps it from putting the source back. The plain file then lies under some other path,
// which the error has to carry and which must still be in the same folder.
TEST_F(JobTest, ProtectionThatCannotPutTheSourceBackNamesWhereItLies) {
    auto player = std::make_shared<FakeProtectionPlayer>();
    player->adopts = false;
    Ending ending;
    auto job = protect(ending, player, [](PStep at) {
        if (at == PStep::rollback) throw InjectedFault();
    });
    ASSERT_NO_FATAL_FAILURE(runUntilFinished(ending));
    const auto error = errorAs<EncryptedMediaProtectionError>(ending.error);
    ASSERT_TRUE(error);
    // Fatal on another kind, because the lines below read text() as a path, which only makes sense
    // for an error that names a file.
    ASSERT_EQ(error->kind(), PCase::sourceRecoveryRequired);
    EXPECT_EQ(readFile(error->text()), original_);
    EXPECT_EQ(fs::path(error->text()).parent_path(), folder_);
    // The path must be part of the message too, or someone who sees only the description couldn't
    // find the file.
    EXPECT_NE(error->errorDescription().find(error->text()), std::string::npos);
    // The container stays too: either may be the copy the user keeps.
    EXPECT_EQ(testing::plaintextOf(path("clip.mirl")), original_);
}

// Each row changes one field of a player that otherwise agrees to everything, so the expected kind
// can come from that field alone. The rounds share one folder, which works because each must end
// with the source intact and no container.
TEST_F(JobTest, ProtectionRefusalsOfThePlayerKeepEverything) {
    struct Row {
        const char* what;
        void (*set)(FakeProtectionPlayer&);
        PCase expected;
    };
    const Row rows[] = {
        {"adoption refused", [](FakeProtectionPlayer& p) { p.adopts = false; },
         PCase::playbackAdoptionFailed},
        {"another file plays", [](FakeProtectionPlayer& p) { p.playsSource = false; },
         PCase::currentMediaChanged},
        {"open elsewhere", [](FakeProtectionPlayer& p) { p.openElsewhere = true; },
         PCase::mediaIsOpenInAnotherWindow},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto player = std::make_shared<FakeProtectionPlayer>();
        row.set(*player);
        Ending ending;
        auto job = protect(ending, player);
        ASSERT_NO_FATAL_FAILURE(runUntilFinished(ending));
        const auto error = errorAs<EncryptedMediaProtectionError>(ending.error);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), row.expected);
        expectSourceIntact();
        EXPECT_FALSE(fs::exists(path("clip.mirl")));
    }
}

// The source changed between its snapshot and its removal, in each way the
// identity records: it is never removed.
TEST_F(JobTest, ProtectionNeverRemovesASourceChangedUnderneath) {
    struct Row {
        const char* what;
        void (*change)(const fs::path& source);
        PCase expected;
    };
    // Each row alters one thing about the file. Its path still exists afterwards, so a check for
    // mere existence would notice none of them.
    const Row rows[] = {
        {"size",
         [](const fs::path& s) { std::ofstream(s, std::ios::app | std::ios::binary) << 'x'; },
         PCase::sourceChanged},
        {"modification time",
         [](const fs::path& s) {
             // A step of one nanosecond leaves the size and the bytes alone, and a comparison
             // rounded to seconds or microseconds would miss it.
             fs::last_write_time(s, fs::last_write_time(s) + std::chrono::nanoseconds(1));
         },
         PCase::sourceChanged},
        {"inode",
         [](const fs::path& s) {
             // The copy exists beside the old file and so has an inode of its own; the rename then
             // puts it under the source's name. Name, size and bytes are the same as before, yet
             // it is a different file.
             fs::copy_file(s, s.string() + ".copy");
             fs::rename(s.string() + ".copy", s);
         },
         PCase::sourceChanged},
        {"hard link", [](const fs::path& s) { fs::create_hard_link(s, s.string() + ".link"); },
         PCase::sourceChanged},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Written again for each round, as the changes stay on the disk: the size row, for one,
        // leaves the source a byte longer than original_.
        testing::writeFile(source_, original_);
        auto player = std::make_shared<FakeProtectionPlayer>();
        Ending ending;
        // The change comes at the quarantine step, well after the snapshot, so the job must look
        // at the file again and not rely on what it recorded at the start.
        auto job = protect(ending, player, [&](PStep at) {
            if (at == PStep::quarantine) row.change(source_);
        });
        ASSERT_NO_FATAL_FAILURE(runUntilFinished(ending));
        const auto error = errorAs<EncryptedMediaProtectionError>(ending.error);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), row.expected);
        // Only existence is checked here: the size row has added a byte on purpose, so a
        // comparison with original_ would fail although the job did nothing wrong.
        EXPECT_TRUE(fs::exists(source_));
        EXPECT_FALSE(fs::exists(path("clip.mirl")));
        EXPECT_TRUE(hiddenEntries(folder_).empty());
        // Just one row creates the link. The overload with an error code keeps the removal from
        // throwing in any round.
        std::error_code ignored;
        fs::remove(source_.string() + ".link", ignored);
    }
}

// Damages the container at the authenticate step, when it has been written but the player hasn't
// been offered it. The failure must surface as the container's own chunk error, with the source
// still in place.
TEST_F(JobTest, ProtectionOfATamperedContainerFailsBeforeAnythingIsRemoved) {
    auto player = std::make_shared<FakeProtectionPlayer>();
    Ending ending;
    auto job = protect(ending, player, [&](PStep at) {
        if (at != PStep::authenticate) return;
        // The byte is flipped, not overwritten: written over with a fixed
        // value it was already that value in one run of 256 (the container
        // differs every run), and nothing was damaged.
        std::fstream file(path("clip.mirl"), std::ios::in | std::ios::out | std::ios::binary);
        // Skips the header and three chunks' worth of bytes, so the damage falls in the media
        // data, as the expected chunk error requires. The clip has to be long enough for that,
        // which the small chunk size sees to.
        const auto offset = EncryptedMediaFormat::headerSize + 3 * testing::smallChunk + 5;
        file.seekg(offset);
        const char byte = static_cast<char>(file.get());
        // Reading moved the position one past the byte, and a file stream needs a seek between a
        // read and a write; going back to the same offset settles both.
        file.seekp(offset);
        // XOR with a nonzero value changes any byte: 0x00 becomes 0x5a, and 0x5a becomes 0x00. The
        // stream closes when the hook returns, so the byte is written out before the job goes on.
        file.put(static_cast<char>(byte ^ 0x5a));
    });
    ASSERT_NO_FATAL_FAILURE(runUntilFinished(ending));
    const auto error = errorAs<EncryptedMediaError>(ending.error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), EncryptedMediaError::Case::chunkAuthenticationFailed);
    expectSourceIntact();
    EXPECT_FALSE(player->adoptedReader);
}

// One round cancels from outside, right after the start, and the other from inside the job's own
// verify step. Both must end with a cancellation error through the finished event, not with
// silence.
TEST_F(JobTest, CancelledProtectionKeepsTheOriginalAndLeavesNoContainer) {
    for (const PStep step : {PStep::encrypt, PStep::verify}) {
        SCOPED_TRACE(static_cast<int>(step));
        auto player = std::make_shared<FakeProtectionPlayer>();
        Ending ending;
        // Declared ahead of the call because the hook captures the variable and cancels through
        // it. This relies on verify being reached only after protect() has returned; until then
        // the pointer is null.
        std::shared_ptr<EncryptedMediaProtectionJob> job;
        job = protect(ending, player, [&](PStep at) {
            // The verify step runs on the main thread, where the job may be
            // cancelled; encrypt runs on a worker, which only the token
            // reaches.
            if (at == step && step == PStep::verify) {
                EXPECT_TRUE(job->cancel());
            }
        });
        // The hook does nothing in this round. The cancel comes from this thread before the loop
        // is run, wherever the worker has got to by then.
        if (step == PStep::encrypt) {
            EXPECT_TRUE(job->cancel());
        }
        ASSERT_NO_FATAL_FAILURE(runUntilFinished(ending));
        EXPECT_TRUE(CancellationError::isCancellation(ending.error));
        expectSourceIntact();
        EXPECT_FALSE(fs::exists(path("clip.mirl")));
        // Once the job has ended there is nothing left to cancel, and the return value has to say
        // so.
        EXPECT_FALSE(job->cancel());
    }
}

// Starts from the opposite state: the folder holds the sealed container alone. The plain clip is
// removed, so a plain file found there after a job can only have come from that job.
class RestorationJobTest : public JobTest {
  protected:
    void SetUp() override {
        JobTest::SetUp();
        container_ = path("clip.mp4.mirl");
        testing::seal(source_, container_);
        fs::remove(source_);
        player_ = std::make_shared<FakeRestorationPlayer>();
        player_->reader = EncryptedMediaFormat::open(container_, password);
    }

    // Restores the container to back.mp4. The reader is taken from player_ at the time of the
    // call, so a test that swaps it beforehand changes both the job's argument and the player's
    // own answer.
    std::shared_ptr<EncryptedMediaRestorationJob> restore(
        Ending& ending, EncryptedMediaRestorationJob::FaultInjection fault = {}) {
        EncryptedMediaRestorationJob::Options options;
        options.faultInjection = std::move(fault);
        EncryptedMediaRestorationJob::Events events;
        events.progress = [&ending](double f) { ending.progress.push_back(f); };
        events.verifying = [&ending] { ++ending.verifying; };
        events.finished = [&ending](std::exception_ptr e) {
            ending.error = e;
            ending.finished = true;
        };
        return EncryptedMediaRestorationJob::start(container_, player_->reader, path("back.mp4"),
                                                   player_, std::move(events), std::move(options));
    }

    // Compares the decrypted content, which also shows that the container can still be opened and
    // not merely that a file of that name exists.
    void expectContainerIntact() {
        ASSERT_TRUE(fs::exists(container_));
        EXPECT_EQ(testing::plaintextOf(container_), original_);
    }

    fs::path container_;
    std::shared_ptr<FakeRestorationPlayer> player_;
};

TEST_F(RestorationJobTest, RestorationReplacesTheContainerWithAProvenPlainFile) {
    Ending ending;
    auto job = restore(ending);
    ASSERT_NO_FATAL_FAILURE(runUntilFinished(ending));
    EXPECT_FALSE(ending.error);
    EXPECT_FALSE(fs::exists(container_));
    EXPECT_EQ(readFile(path("back.mp4")), original_);
    // The one staged switch must be settled exactly once, here by a commit and not by a rollback.
    EXPECT_EQ(player_->staged, 1);
    EXPECT_EQ(player_->committed, 1);
    EXPECT_EQ(player_->rolledBack, 0);
    EXPECT_EQ(ending.verifying, 1);
    ASSERT_FALSE(ending.progress.empty());
    EXPECT_EQ(ending.progress.back(), 1.0);
    // Listing the whole folder is stricter than looking for dot-named files: a leftover of any
    // name would fail it.
    EXPECT_EQ(testing::folderEntries(folder_), std::vector<std::string>{"back.mp4"});
}

TEST_F(RestorationJobTest, RestorationFaultAtEveryStepKeepsTheContainer) {
    for (const RStep step : {RStep::snapshot, RStep::decrypt, RStep::verify, RStep::stage,
                             RStep::quarantine, RStep::commit, RStep::remove}) {
        SCOPED_TRACE(static_cast<int>(step));
        // One player serves all rounds, so its counts start again from zero. The commit count
        // needs no reset, as it has to stay zero throughout.
        player_->staged = player_->rolledBack = 0;
        Ending ending;
        auto job = restore(ending, [step](RStep at) {
            if (at == step) throw InjectedFault();
        });
        ASSERT_NO_FATAL_FAILURE(runUntilFinished(ending));
        ASSERT_TRUE(ending.error);
        EXPECT_THROW(std::rethrow_exception(ending.error), InjectedFault);
        expectContainerIntact();
        // By the remove step the plain file already has its final name, so the job must take that
        // away again and not just a working copy.
        EXPECT_FALSE(fs::exists(path("back.mp4")));
        // Each accepted stage must be undone once. A fault at decrypt comes before the switch and
        // leaves 0 and 0; a fault at quarantine comes after it and gives 1 and 1.
        EXPECT_EQ(player_->rolledBack, player_->staged);
        EXPECT_EQ(player_->committed, 0);
        EXPECT_EQ(testing::folderEntries(folder_), std::vector<std::string>{"clip.mp4.mirl"});
    }
}

// The fault at remove sends the job back, and the fault at rollback stops it on the way. The
// container is then read from the path in the error, since its old name may no longer lead to it.
TEST_F(RestorationJobTest, RestorationThatCannotPutTheContainerBackKeepsBothCopies) {
    Ending ending;
    auto job = restore(ending, [](RStep at) {
        if (at == RStep::remove || at == RStep::rollback) throw InjectedFault();
    });
    ASSERT_NO_FATAL_FAILURE(runUntilFinished(ending));
    const auto error = errorAs<EncryptedMediaRestorationError>(ending.error);
    ASSERT_TRUE(error);
    ASSERT_EQ(error->kind(), RCase::sourceRecoveryRequired);
    EXPECT_EQ(testing::plaintextOf(error->text()), original_);
    // The committed plain copy is kept as well.
    EXPECT_EQ(readFile(path("back.mp4")), original_);
}

// The fault at quarantine calls for a way back, and the player answers that it can't take it. It
// may still be playing the plain copy, so the job must keep that file and name it in the error,
// while the container stays where it was.
TEST_F(RestorationJobTest, APlayerThatCannotGoBackKeepsThePlainCopyForRecovery) {
    player_->rollsBack = false;
    Ending ending;
    auto job = restore(ending, [](RStep at) {
        if (at == RStep::quarantine) throw InjectedFault();
    });
    ASSERT_NO_FATAL_FAILURE(runUntilFinished(ending));
    const auto error = errorAs<EncryptedMediaRestorationError>(ending.error);
    ASSERT_TRUE(error);
    ASSERT_EQ(error->kind(), RCase::plaintextRecoveryRequired);
    EXPECT_EQ(readFile(error->text()), original_);
    expectContainerIntact();
}

// Another file takes the output name when the job is about to commit. Its three bytes can't be
// confused with the clip, so a replacement would show in the comparison.
TEST_F(RestorationJobTest, AnOutputNameTakenMeanwhileIsNeverReplaced) {
    Ending ending;
    auto job = restore(ending, [&](RStep at) {
        if (at == RStep::commit) testing::writeFile(path("back.mp4"), {1, 2, 3});
    });
    ASSERT_NO_FATAL_FAILURE(runUntilFinished(ending));
    // Some error is enough here; the test fixes what is left on the disk, not the kind of failure.
    ASSERT_TRUE(ending.error);
    expectContainerIntact();
    EXPECT_EQ(readFile(path("back.mp4")), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(player_->rolledBack, 1);
    EXPECT_TRUE(hiddenEntries(folder_).empty());
}

TEST_F(RestorationJobTest, RefusalsKeepTheContainer) {
    struct Row {
        const char* what;
        // A std::function, because the setters capture the fixture; a plain function pointer can't
        // hold a lambda that captures.
        std::function<void()> set;
        RCase expected;
    };
    const Row rows[] = {
        {"reader of another file",
         [this] {
             // The second container is sealed from the same bytes, so its reader would yield the
             // right plaintext. It must be refused all the same, because it belongs to another
             // file.
             testing::writeFile(path("other.mp4"), original_);
             testing::seal(path("other.mp4"), path("other.mirl"));
             player_->reader = EncryptedMediaFormat::open(path("other.mirl"), password);
         },
         RCase::readerUnavailable},
        {"open elsewhere", [this] { player_->openElsewhere = true; },
         RCase::mediaIsOpenInAnotherWindow},
        {"switch refused", [this] { player_->stages = false; }, RCase::playbackAdoptionFailed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Puts back every field a row may have changed. Otherwise the second row would still carry
        // the reader of other.mirl and could be refused for that instead of for its own reason.
        player_->reader = EncryptedMediaFormat::open(container_, password);
        player_->openElsewhere = false;
        player_->stages = true;
        row.set();
        Ending ending;
        auto job = restore(ending);
        ASSERT_NO_FATAL_FAILURE(runUntilFinished(ending));
        const auto error = errorAs<EncryptedMediaRestorationError>(ending.error);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), row.expected);
        expectContainerIntact();
        EXPECT_FALSE(fs::exists(path("back.mp4")));
    }
}

// A second hard link leaves the container's bytes alone but raises its link count. Removing one
// name would then leave the data on the disk under the other.
TEST_F(RestorationJobTest, AContainerChangedUnderneathIsNeverRemoved) {
    Ending ending;
    auto job = restore(ending, [&](RStep at) {
        if (at == RStep::stage) fs::create_hard_link(container_, path("second-name.mirl"));
    });
    ASSERT_NO_FATAL_FAILURE(runUntilFinished(ending));
    // The link appeared after the last check before the commit: the move
    // aside sees it and refuses.
    const auto error = errorAs<EncryptedMediaRestorationError>(ending.error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), RCase::sourceChanged);
    expectContainerIntact();
    EXPECT_FALSE(fs::exists(path("back.mp4")));
}

}  // namespace
}  // namespace mirl

namespace mirl {
namespace {

TEST(PlaybackProbe, SeeksNearTheProbeTimeKeepingAQuarterSecondFromEitherEnd) {
    struct Row {
        double duration;
        double probeTime;
        std::optional<double> target;
    };
    // The probe time is held between 0.25 and the duration minus 0.25: for 10 and 20 that gives
    // 9.75, for 0.6 and 5 it gives 0.35. At 0.5 the two limits meet and there is no target, nor is
    // there one for a shorter, infinite or NaN duration.
    const Row rows[] = {
        {10, 0, 0.25},
        {10, 4, 4},
        {10, 20, 9.75},
        {0.6, 5, 0.35},
        {0.5, 0.3, std::nullopt},
        {0.2, 0, std::nullopt},
        {std::numeric_limits<double>::infinity(), 3, std::nullopt},
        {std::nan(""), 3, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.duration);
        const auto target = EncryptedMediaPlaybackProbe::seekTarget(row.duration, row.probeTime);
        // Fatal on a mismatch, because the comparison below dereferences both values.
        ASSERT_EQ(target.has_value(), row.target.has_value());
        if (target) {
            // The result of 0.6 - 0.25 need not equal the literal 0.35 in binary floating point,
            // hence the tolerance.
            EXPECT_NEAR(*target, *row.target, 1e-9);
        }
    }
}

TEST(PlaybackProbe, AFileThatDoesNotPlayFailsWithTheValidatorsText) {
    std::exception_ptr error;
    bool done = false;
    // The callback writes to the two locals above. Locals are destroyed in reverse order, so the
    // probe goes before the variables it could still write to.
    auto probe = EncryptedMediaPlaintextPlaybackValidator::validate(
        platform::media::testing::testMediaPath("garbage.bin"), false, 1, 30,
        [&](std::exception_ptr e) {
            error = e;
            done = true;
        });
    ASSERT_TRUE(RunLoop::runUntil([&] { return done; }, 60s));
    const auto failure = errorAs<EncryptedMediaRestorationError>(error);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), RCase::playbackValidationFailed);
    EXPECT_FALSE(failure->text().empty());
}

TEST(PlaybackProbe, AMislabeledTransportStreamPlaysThroughItsLoader) {
    std::exception_ptr error;
    bool done = false;
    auto probe = EncryptedMediaPlaintextPlaybackValidator::validate(
        platform::media::testing::testMediaPath("mislabeled.mp4"), true, 1, 30,
        [&](std::exception_ptr e) {
            error = e;
            done = true;
        });
    // Success is a null error, which is also the value before the callback has run, so the wait
    // for done is what gives the last check its meaning.
    ASSERT_TRUE(RunLoop::runUntil([&] { return done; }, 60s));
    EXPECT_FALSE(error);
}

TEST(PlaybackProbe, CancellingEndsTheWaitAtOnceAsCancelled) {
    std::exception_ptr error;
    bool done = false;
    auto probe = EncryptedMediaPlaintextPlaybackValidator::validate(
        platform::media::testing::testMediaPath("basic.mp4"), false, 1, 30,
        [&](std::exception_ptr e) {
            error = e;
            done = true;
        });
    ASSERT_TRUE(probe);
    // Cancelled before the loop is run, so the good clip isn't given time to pass. The callback
    // must still come, or the wait below would run into its 60 second limit.
    probe->cancel();
    ASSERT_TRUE(RunLoop::runUntil([&] { return done; }, 60s));
    EXPECT_TRUE(CancellationError::isCancellation(error));
}

}  // namespace
}  // namespace mirl
