/*
 * Runs a restoration as a chain of callbacks: start launches the worker phase, its result arrives
 * in backgroundPhaseEnded, that starts the playback check, and a passed check leads to commit.
 * Once the worker phase is under way, a failure in one of these stages goes to rollback, which
 * reads from quarantined_, playerStaged_ and decryption_ how far the job got and undoes that much.
 * Both commit and rollback end by calling finish on the job control. The callbacks hold a shared
 * pointer to the job, so it outlives an owner that lets go between stages.
 */
#include "encrypted-media/encrypted_media_restoration_job.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "encrypted-media/cancellation_error.h"
#include "encrypted-media/encrypted_media_anchored_quarantined_file.h"
#include "encrypted-media/encrypted_media_anchored_source_snapshot.h"
#include "encrypted-media/encrypted_media_commit_journal.h"
#include "encrypted-media/encrypted_media_error.h"
#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_format_internal.h"
#include "encrypted-media/encrypted_media_plaintext_playback_validator.h"
#include "encrypted-media/encrypted_media_playback_probe.h"
#include "encrypted-media/encrypted_media_reader.h"
#include "encrypted-media/encrypted_media_resource_loader.h"
#include "encrypted-media/encrypted_media_restoration_error.h"
#include "encrypted-media/encrypted_media_staged_decryption.h"
#include "foundation/logger.h"
#include "platform/dispatch/background_tasks.h"
#include "platform/dispatch/main_queue.h"

namespace mirl {

namespace {

using Error = EncryptedMediaRestorationError;
using platform::dispatch::BackgroundTasks;
using platform::dispatch::MainQueue;

// A plain copy that could not be cleaned up is the user's to handle; say
// where it is in the restoration's own terms.
std::exception_ptr asRestorationError(std::exception_ptr error) {
    // An exception_ptr can only be inspected by throwing it again. Whatever is not the one case
    // translated here falls out of the try and is returned as it came, with its type intact.
    try {
        std::rethrow_exception(error);
    } catch (const EncryptedMediaError& failure) {
        if (failure.kind() == EncryptedMediaError::Case::temporaryOutputRecoveryRequired)
            return std::make_exception_ptr(Error::plaintextRecoveryRequired(failure.path()));
    } catch (...) {
    }
    return error;
}

// True when the output has an MP4 or QuickTime extension but the content looks like a transport
// stream. "Clip.MP4" gives "mp4" and goes on to the content check; "clip.ts" returns false before
// the reader is asked.
bool isMislabeledTransportStream(const std::filesystem::path& output,
                                 EncryptedMediaReader& reader) {
    std::string extension = EncryptedMediaFormat::pathExtension(output);
    // std::tolower is undefined for negative values other than EOF, so each character passes
    // through unsigned char first; a non-ASCII byte is negative where char is signed.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension != "mp4" && extension != "m4v" && extension != "mov") return false;
    return EncryptedMediaResourceLoader::readerLooksLikeMPEGTS(reader);
}

}  // namespace

std::shared_ptr<EncryptedMediaRestorationJob> EncryptedMediaRestorationJob::start(
    std::filesystem::path sourceURL, std::shared_ptr<EncryptedMediaReader> reader,
    std::filesystem::path outputURL, std::weak_ptr<Player> player, Events events, Options options) {
    MainQueue::assertMainThread("EncryptedMediaRestorationJob::start");
    // A protection killed mid-commit may have left a plain copy hidden here.
    EncryptedMediaCommitJournal::recoverInterruptedCommits();
    // The private constructor rules out make_shared. The job needs its shared_ptr before
    // runBackgroundPhase, which calls shared_from_this and would throw bad_weak_ptr on an object
    // without an owner.
    std::shared_ptr<EncryptedMediaRestorationJob> job(new EncryptedMediaRestorationJob());
    job->sourceURL_ = std::move(sourceURL);
    job->reader_ = std::move(reader);
    job->outputURL_ = std::move(outputURL);
    job->player_ = std::move(player);
    job->options_ = std::move(options);
    job->control_ = std::make_shared<EncryptedMediaJobControl>(std::move(events));
    // Must come last: it copies the paths, the reader and the token into the worker's closure, so
    // a field set afterwards would not reach the worker.
    job->runBackgroundPhase();
    return job;
}

EncryptedMediaRestorationJob::~EncryptedMediaRestorationJob() = default;

// An exception thrown by the hook takes the same way as a real failure of that step.
void EncryptedMediaRestorationJob::fault(Step step) const {
    if (options_.faultInjection) options_.faultInjection(step);
}

void EncryptedMediaRestorationJob::runBackgroundPhase() {
    // The closure takes its own copies of the paths and pointers instead of the job, so the worker
    // does not read members that the main thread may be changing.
    auto work = [source = sourceURL_, output = outputURL_, reader = reader_,
                 fault = options_.faultInjection, cancellation = control_->token(),
                 progress = control_->progressHandler()] {
        if (fault) fault(Step::snapshot);
        // Taken before the decryption, so that the later check in commit also notices a change
        // made while the decryption ran.
        auto snapshot = EncryptedMediaAnchoredSourceSnapshot::capture(source);
        // The reader must belong to the file now at the path. Otherwise the plain copy would come
        // from one container and another one would be removed for it.
        if (!snapshot->matches(*reader)) throw Error(Error::Case::readerUnavailable);
        cancellation->checkCancellation();
        EncryptedMediaFormat::validateDistinct(source, output);
        if (fault) fault(Step::decrypt);
        std::shared_ptr<EncryptedMediaStagedDecryption> decryption =
            EncryptedMediaFormat::stageDecryption(*reader, output, cancellation.get(), progress);
        return Staged{std::move(snapshot), std::move(decryption),
                      isMislabeledTransportStream(output, *reader)};
    };
    BackgroundTasks::run(std::move(work), [self = shared_from_this()](auto outcome) {
        // None of snapshot_, decryption_ and quarantined_ is set yet, so rollback has nothing to
        // undo here and just finishes with the error.
        if (!outcome.succeeded()) return self->rollback(outcome.error());
        self->backgroundPhaseEnded(std::move(outcome.value()));
    });
}

void EncryptedMediaRestorationJob::backgroundPhaseEnded(Staged staged) {
    // Stored before anything below can throw, because rollback reaches the staged copy only
    // through decryption_.
    snapshot_ = std::move(staged.snapshot);
    decryption_ = std::move(staged.decryption);
    asTransportStream_ = staged.asTransportStream;
    try {
        control_->checkCancellation();
        control_->verifying();
        fault(Step::verify);
        // A player that is gone is no error yet: the probe then uses position 0, and commit
        // refuses the missing player.
        const auto player = player_.lock();
        const double probeTime = player ? player->currentTime() : 0;
        // The staged file is proven before it has a name anyone could open.
        control_->setProbe(EncryptedMediaPlaintextPlaybackValidator::validate(
            decryption_->readablePath(), asTransportStream_, probeTime,
            options_.verificationTimeout, [self = shared_from_this()](std::exception_ptr error) {
                self->control_->setProbe(nullptr);
                if (error) return self->rollback(error);
                // The outer try may have been left long before this callback runs, so an exception
                // from commit has to be caught here to reach rollback.
                try {
                    self->commit();
                } catch (...) {
                    self->rollback(std::current_exception());
                }
            }));
    } catch (...) {
        rollback(std::current_exception());
    }
}

void EncryptedMediaRestorationJob::commit() {
    control_->checkCancellation();
    const auto player = player_.lock();
    // The player may have closed or moved on to other media during the decryption, so it is asked
    // again. A dead player yields a null reader, which means `player` is known to be non-null
    // after the next check.
    const auto reader = player ? player->authenticatedReader(sourceURL_) : nullptr;
    if (!reader || !snapshot_->matches(*reader)) throw Error(Error::Case::currentMediaChanged);
    if (player->isMediaOpenInAnotherPlayer(sourceURL_))
        throw Error(Error::Case::mediaIsOpenInAnotherWindow);
    snapshot_->validateUnchanged();
    control_->setCommitInProgress(true);
    fault(Step::stage);
    if (!player->stageRestoration(sourceURL_, outputURL_))
        throw Error(Error::Case::playbackAdoptionFailed);
    // Set only after the player accepted the switch: rollback calls rollbackRestoration whenever
    // this is true, and a refused switch has nothing to end.
    playerStaged_ = true;
    fault(Step::quarantine);
    // If this throws, quarantined_ stays null and rollback does not attempt a restore through it.
    quarantined_ = snapshot_->quarantineIfUnchanged();
    fault(Step::commit);
    decryption_->commit();
    fault(Step::remove);
    quarantined_->remove();
    player->commitRestoration();
    playerStaged_ = false;
    control_->setCommitInProgress(false);
    control_->finish(nullptr);
}

// Works backwards: the container returns first, so that it is in its place when the player is
// asked to go back to it. The plain copy comes last, because its fate depends on how both of those
// went.
void EncryptedMediaRestorationJob::rollback(std::exception_ptr error) {
    control_->setCommitInProgress(false);
    bool sourceSafe = true;
    if (quarantined_ &&
        quarantined_->state() == EncryptedMediaAnchoredQuarantinedFile::State::quarantined) {
        try {
            fault(Step::rollback);
            quarantined_->restore();
        } catch (...) {
            // This replaces the first failure, since the user now needs the container's location
            // more. With sourceSafe false, the code below leaves this error in place.
            error = std::make_exception_ptr(
                Error::sourceRecoveryRequired(quarantined_->quarantineURL().string()));
            Logger::log("Encrypted media restoration rollback preserved the source at " +
                            Logger::privacySafeURL(quarantined_->quarantineURL()),
                        Logger::Level::error);
            sourceSafe = false;
        }
    }
    bool playerBack = true;
    if (playerStaged_) {
        const auto player = player_.lock();
        // A vanished player counts as not back. With the container restored, the error first
        // becomes playbackAdoptionFailed, and preservePlainOutput then turns it into
        // plaintextRecoveryRequired with the path of the kept copy.
        playerBack = player && player->rollbackRestoration();
        playerStaged_ = false;
        if (!playerBack && sourceSafe)
            error = std::make_exception_ptr(Error(Error::Case::playbackAdoptionFailed));
    }
    if (decryption_) {
        if (sourceSafe && playerBack) {
            removePlainOutput(error);
        } else {
            preservePlainOutput(error, sourceSafe);
        }
    }
    control_->finish(error);
}

// A committed file already has its public name and is removed only if unchanged; an uncommitted
// one is discarded as staged data. A failure of either replaces the caller's error through the
// reference.
void EncryptedMediaRestorationJob::removePlainOutput(std::exception_ptr& error) {
    try {
        if (decryption_->isCommitted()) {
            decryption_->removeCommittedIfUnchanged();
        } else {
            decryption_->discard();
        }
    } catch (...) {
        error = asRestorationError(std::current_exception());
    }
}

void EncryptedMediaRestorationJob::preservePlainOutput(std::exception_ptr& error, bool sourceSafe) {
    std::filesystem::path kept;
    try {
        // When preserving throws, recoveryURL supplies the path instead, so the log and the error
        // still have a location to name.
        kept = decryption_->preserveForRecovery();
    } catch (...) {
        kept = decryption_->recoveryURL();
    }
    Logger::log("Encrypted media restoration rollback preserved plaintext at " +
                    Logger::privacySafeURL(kept),
                Logger::Level::error);
    // The error has room for one path. If the container is out of place, its path is already there
    // and stays, and the plain copy is named only in the log.
    if (sourceSafe)
        error = std::make_exception_ptr(Error::plaintextRecoveryRequired(kept.string()));
}

}  // namespace mirl
