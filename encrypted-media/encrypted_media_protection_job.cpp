/*
 * Replaces a plain video by its encrypted container in a chain of steps, each started once the one
 * before has succeeded: snapshot and encrypt, authenticate, play back, commit. Callbacks hold the
 * job by shared pointer, so it stays alive while a step is under way. A failing step ends in
 * rollback, which reads quarantined_, snapshots_ and adopted_ to learn how far the job came; each
 * must therefore be set as soon as its step is done.
 */
#include "encrypted-media/encrypted_media_protection_job.h"

#include <utility>

#include "encrypted-media/cancellation_error.h"
#include "encrypted-media/encrypted_media_commit_journal.h"
#include "encrypted-media/encrypted_media_format_internal.h"
#include "encrypted-media/encrypted_media_playback_probe.h"
#include "encrypted-media/encrypted_media_playback_validator.h"
#include "encrypted-media/encrypted_media_protection_error.h"
#include "encrypted-media/encrypted_media_reader.h"
#include "foundation/logger.h"
#include "platform/dispatch/background_tasks.h"
#include "platform/dispatch/main_queue.h"

namespace mirl {

namespace {

using Error = EncryptedMediaProtectionError;
using platform::dispatch::BackgroundTasks;
using platform::dispatch::MainQueue;

bool isRecoveryRequired(const std::exception_ptr& error) {
    try {
        // An exception_ptr can be inspected only by rethrowing it; error must not be null.
        std::rethrow_exception(error);
    } catch (const Error& failure) {
        return failure.kind() == Error::Case::sourceRecoveryRequired;
    } catch (...) {
        return false;
    }
}

}  // namespace

std::shared_ptr<EncryptedMediaProtectionJob> EncryptedMediaProtectionJob::start(
    std::filesystem::path sourceURL, Request request, std::weak_ptr<Player> player, Events events,
    Options options) {
    MainQueue::assertMainThread("EncryptedMediaProtectionJob::start");
    EncryptedMediaCommitJournal::recoverInterruptedCommits();
    // make_shared cannot reach the private constructor. The shared pointer must exist before
    // runBackgroundPhase, which calls shared_from_this.
    std::shared_ptr<EncryptedMediaProtectionJob> job(new EncryptedMediaProtectionJob());
    job->sourceURL_ = std::move(sourceURL);
    job->request_ = std::move(request);
    job->player_ = std::move(player);
    job->options_ = std::move(options);
    job->control_ = std::make_shared<EncryptedMediaJobControl>(std::move(events));
    job->runBackgroundPhase();
    return job;
}

EncryptedMediaProtectionJob::~EncryptedMediaProtectionJob() {
    // Covers jobs that stopped before readerOpened wiped the password.
    EncryptedMediaFormat::secureZero(request_.password);
}

void EncryptedMediaProtectionJob::fault(Step step) const {
    if (options_.faultInjection) options_.faultInjection(step);
}

template <typename Body>
void EncryptedMediaProtectionJob::guarded(Body&& body) {
    // Catches only what body throws before it returns; a callback that body leaves behind runs
    // later and needs its own guard.
    try {
        body();
    } catch (...) {
        rollback(std::current_exception());
    }
}

void EncryptedMediaProtectionJob::runBackgroundPhase() {
    // The worker gets copies and never touches the job's fields, which belong to the main thread.
    // mutable lets the password copy be moved into secret.
    auto work = [source = sourceURL_, output = request_.outputURL, password = request_.password,
                 options = options_, cancellation = control_->token(),
                 progress = control_->progressHandler()]() mutable {
        EncryptedMediaFormat::SecretText secret{std::move(password)};
        const auto fault = [&](Step step) {
            if (options.faultInjection) options.faultInjection(step);
        };
        fault(Step::snapshot);
        // Taken before encryption reads the file, so a source altered meanwhile no longer matches
        // when commit moves it aside.
        const auto sourceSnapshot = EncryptedMediaSourceSnapshot::capture(source);
        fault(Step::encrypt);
        EncryptedMediaFormat::encrypt(source, output, secret.text, false, options.chunkSize,
                                      options.pbkdfRounds, cancellation.get(), progress);
        return Snapshots{sourceSnapshot, EncryptedMediaSourceSnapshot::capture(output)};
    };
    BackgroundTasks::run(std::move(work), [self = shared_from_this()](auto outcome) {
        if (!outcome.succeeded()) return self->rollback(outcome.error());
        self->backgroundPhaseEnded(outcome.value());
    });
}

void EncryptedMediaProtectionJob::backgroundPhaseEnded(const Snapshots& snapshots) {
    // Stored before the cancellation check: a cancel found there rolls back, and without
    // snapshots_ the new container would stay on disk.
    snapshots_ = snapshots;
    guarded([&] {
        control_->checkCancellation();
        control_->verifying();
        auto open = [output = request_.outputURL, password = request_.password,
                     fault = options_.faultInjection, cancellation = control_->token()]() mutable {
            EncryptedMediaFormat::SecretText secret{std::move(password)};
            auto reader = EncryptedMediaFormat::open(output, secret.text);
            if (fault) fault(Step::authenticate);
            // Every chunk is proven before the plain copy can go, not only
            // those the hidden player happens to read.
            reader->authenticateEveryChunk(cancellation.get());
            return reader;
        };
        BackgroundTasks::run(std::move(open), [self = shared_from_this()](auto outcome) {
            if (!outcome.succeeded()) return self->rollback(outcome.error());
            self->readerOpened(outcome.value());
        });
    });
}

void EncryptedMediaProtectionJob::readerOpened(std::shared_ptr<EncryptedMediaReader> reader) {
    EncryptedMediaFormat::secureZero(request_.password);
    guarded([&] {
        control_->checkCancellation();
        fault(Step::verify);
        const auto player = player_.lock();
        // With the player gone, 0 will do: the probe raises its seek target to 0.25 s, and commit
        // refuses a missing player anyway.
        const double probeTime = player ? player->currentTime() : 0;
        control_->setProbe(EncryptedMediaPlaybackValidator::validate(
            reader, probeTime, options_.verificationTimeout,
            [self = shared_from_this(), reader](std::exception_ptr error) {
                self->control_->setProbe(nullptr);
                if (error) return self->rollback(error);
                self->verified(reader);
            }));
    });
}

void EncryptedMediaProtectionJob::verified(const std::shared_ptr<EncryptedMediaReader>& reader) {
    // The probe's callback runs after readerOpened has returned, outside its guard, so the commit
    // needs one of its own.
    guarded([&] { commit(reader); });
}

void EncryptedMediaProtectionJob::commit(const std::shared_ptr<EncryptedMediaReader>& reader) {
    control_->checkCancellation();
    const auto player = player_.lock();
    // The player went on during the long steps, so what it plays now is checked before the source
    // moves.
    if (!player || !player->canAdoptCurrentMedia(sourceURL_))
        throw Error(Error::Case::currentMediaChanged);
    if (player->isMediaOpenInAnotherPlayer(sourceURL_))
        throw Error(Error::Case::mediaIsOpenInAnotherWindow);
    control_->setCommitInProgress(true);
    fault(Step::quarantine);
    // Written down first: a process killed before the hidden plain copy is
    // deleted or put back leaves it for the next launch to settle.
    const std::string hiddenName = EncryptedMediaSourceSnapshot::quarantineName();
    journalEntry_.emplace(EncryptedMediaCommitJournal::begin(
        {sourceURL_.parent_path(), sourceURL_.filename().string(), hiddenName, snapshots_->source,
         request_.outputURL, snapshots_->output}));
    quarantined_ = snapshots_->source.quarantineIfUnchanged(sourceURL_, {}, hiddenName);
    // If this throws, quarantined_ is already set and the rollback tries to put the source back.
    snapshots_->output.validateUnchanged(request_.outputURL);
    fault(Step::adopt);
    if (!player->adoptCurrentMediaAsEncrypted(sourceURL_, request_.outputURL, reader))
        throw Error(Error::Case::playbackAdoptionFailed);
    // Set at once: from here the player uses the container, so a failing unlink may bring back the
    // source but must not remove the container.
    adopted_ = true;
    fault(Step::unlink);
    quarantined_->remove();
    quarantined_.reset();
    endJournalEntry();
    control_->setCommitInProgress(false);
    control_->finish(nullptr);
}

void EncryptedMediaProtectionJob::endJournalEntry() {
    // Does nothing without an entry, so a rollback from before the commit can call it too.
    if (journalEntry_) journalEntry_->end();
    journalEntry_.reset();
}

void EncryptedMediaProtectionJob::rollback(std::exception_ptr error) {
    control_->setCommitInProgress(false);
    bool keepOutput = isRecoveryRequired(error);
    if (quarantined_) {
        try {
            // Inside the try, so a throwing hook takes the same path as a failed restore.
            fault(Step::rollback);
            quarantined_->restore();
        } catch (...) {
            const std::string where = quarantined_->quarantineURL.string();
            // Replaces the first error, since the user now needs the path above all; where is
            // copied out before quarantined_ is reset.
            error = std::make_exception_ptr(Error::sourceRecoveryRequired(where));
            Logger::log("Encrypted media rollback preserved plaintext at " +
                            Logger::privacySafeURL(quarantined_->quarantineURL),
                        Logger::Level::error);
            keepOutput = true;
        }
        quarantined_.reset();
    }
    // Settled here: put back, or reported with the path it lies at.
    endJournalEntry();
    // Only a container this job wrote and nobody plays goes again; one that
    // changed since is no longer this job's to remove.
    if (snapshots_ && !keepOutput && !adopted_) {
        try {
            // A failed removal is swallowed, so finish still reports the error that the rollback
            // settled on.
            snapshots_->output.removeIfUnchanged(request_.outputURL);
        } catch (...) {
        }
    }
    control_->finish(error);
}

}  // namespace mirl
