#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "encrypted-media/encrypted_media_commit_journal.h"
#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_job_control.h"
#include "encrypted-media/encrypted_media_quarantined_file.h"
#include "encrypted-media/encrypted_media_source_snapshot.h"

namespace mirl {

class EncryptedMediaReader;

// Turns the playing plain file into a container while it plays on: encrypts
// it on a worker, authenticates every chunk of the result, proves in a hidden
// player that the result plays, has the player adopt it, and only then
// removes the plain source (moved aside first, and only while it is the very
// file that was read). Any failure puts the disk back as it was wherever the
// files still match their snapshots, and otherwise keeps every file that may
// be the only good copy, at a path the error names. Main thread only; the
// heavy steps run on workers and touch nothing but values.
class EncryptedMediaProtectionJob
    : public std::enable_shared_from_this<EncryptedMediaProtectionJob> {
  public:
    // What the job needs of the player playing the source.
    class Player {
      public:
        virtual ~Player() = default;
        // It still plays `source` and can swap it for its container.
        virtual bool canAdoptCurrentMedia(const std::filesystem::path& source) = 0;
        virtual bool isMediaOpenInAnotherPlayer(const std::filesystem::path& source) = 0;
        // Seconds; where the container's seek is proven.
        virtual double currentTime() = 0;
        virtual bool adoptCurrentMediaAsEncrypted(const std::filesystem::path& source,
                                                  const std::filesystem::path& encrypted,
                                                  std::shared_ptr<EncryptedMediaReader> reader) = 0;
    };

    // The steps, in order, where a fault can be injected (tests, and the
    // crash harness): the hook runs at the start of each and fails the step
    // by throwing. rollback is the putting back of a moved-aside source.
    enum class Step {
        snapshot,
        encrypt,
        authenticate,
        verify,
        quarantine,
        adopt,
        unlink,
        rollback
    };
    using FaultInjection = std::function<void(Step)>;

    struct Request {
        std::filesystem::path outputURL;
        std::string password;
    };

    struct Options {
        std::uint32_t chunkSize = EncryptedMediaFormat::defaultChunkSize;
        std::uint32_t pbkdfRounds = EncryptedMediaFormat::defaultPBKDFRounds;
        double verificationTimeout = 30;
        FaultInjection faultInjection;
    };

    using Events = EncryptedMediaJobEvents;

    static std::shared_ptr<EncryptedMediaProtectionJob> start(std::filesystem::path sourceURL,
                                                              Request request,
                                                              std::weak_ptr<Player> player,
                                                              Events events, Options options);
    ~EncryptedMediaProtectionJob();

    // Asks the job to stop; true when it was still running (it may already
    // be committing, and then goes on to the end).
    bool cancel() { return control_->cancel(); }
    bool isCommitInProgress() const { return control_->isCommitInProgress(); }
    bool isFinished() const { return control_->isFinished(); }
    const std::filesystem::path& sourceURL() const { return sourceURL_; }

  private:
    struct Snapshots {
        EncryptedMediaSourceSnapshot source;
        EncryptedMediaSourceSnapshot output;
    };

    EncryptedMediaProtectionJob() = default;
    void fault(Step step) const;
    void runBackgroundPhase();
    void backgroundPhaseEnded(const Snapshots& snapshots);
    void readerOpened(std::shared_ptr<EncryptedMediaReader> reader);
    void verified(const std::shared_ptr<EncryptedMediaReader>& reader);
    void commit(const std::shared_ptr<EncryptedMediaReader>& reader);
    void rollback(std::exception_ptr error);
    void endJournalEntry();
    // Runs a main-thread step; what it throws goes to the rollback.
    template <typename Step>
    void guarded(Step&& step);

    std::filesystem::path sourceURL_;
    Request request_;
    std::weak_ptr<Player> player_;
    Options options_;
    std::shared_ptr<EncryptedMediaJobControl> control_;
    std::optional<Snapshots> snapshots_;
    std::optional<EncryptedMediaQuarantinedFile> quarantined_;
    // The commit written down while the plain source may stand hidden.
    std::optional<EncryptedMediaCommitJournal::Held> journalEntry_;
    bool adopted_ = false;
};

}  // namespace mirl
