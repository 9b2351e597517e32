#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>

#include "encrypted-media/encrypted_media_job_control.h"

namespace mirl {

class EncryptedMediaAnchoredQuarantinedFile;
class EncryptedMediaAnchoredSourceSnapshot;
class EncryptedMediaReader;
class EncryptedMediaStagedDecryption;

// Turns the playing container back into a plain file while it plays on:
// decrypts an independent copy of the playback's reader into a staged file
// beside the output on a worker, proves in a hidden player that the staged
// file plays, has the player switch over, commits the file under its name
// (never replacing one) and only then removes the container, which is held
// by its folder and moved aside first. Any failure puts the container back,
// the player back on it and the plain copy away, or keeps what may be the
// only good copy at a path the error names. Main thread only.
class EncryptedMediaRestorationJob
    : public std::enable_shared_from_this<EncryptedMediaRestorationJob> {
  public:
    class Player {
      public:
        virtual ~Player() = default;
        // The reader the playback of `source` was unlocked with; none when
        // the player no longer plays it or cannot restore it.
        virtual std::shared_ptr<EncryptedMediaReader> authenticatedReader(
            const std::filesystem::path& source) = 0;
        virtual bool isMediaOpenInAnotherPlayer(const std::filesystem::path& source) = 0;
        virtual double currentTime() = 0;
        // The switch to the plain file, in two halves: exactly one of
        // commit and rollback ends a staged switch.
        virtual bool stageRestoration(const std::filesystem::path& encrypted,
                                      const std::filesystem::path& restored) = 0;
        virtual void commitRestoration() = 0;
        virtual bool rollbackRestoration() = 0;
    };

    enum class Step {
        snapshot,
        decrypt,
        verify,
        stage,
        quarantine,
        commit,
        remove,
        rollback,
    };
    using FaultInjection = std::function<void(Step)>;

    struct Options {
        double verificationTimeout = 30;
        FaultInjection faultInjection;
    };

    using Events = EncryptedMediaJobEvents;

    static std::shared_ptr<EncryptedMediaRestorationJob> start(
        std::filesystem::path sourceURL, std::shared_ptr<EncryptedMediaReader> reader,
        std::filesystem::path outputURL, std::weak_ptr<Player> player, Events events,
        Options options);
    ~EncryptedMediaRestorationJob();

    bool cancel() { return control_->cancel(); }
    bool isCommitInProgress() const { return control_->isCommitInProgress(); }
    bool isFinished() const { return control_->isFinished(); }
    const std::filesystem::path& sourceURL() const { return sourceURL_; }

  private:
    struct Staged {
        std::shared_ptr<EncryptedMediaAnchoredSourceSnapshot> snapshot;
        std::shared_ptr<EncryptedMediaStagedDecryption> decryption;
        // A transport stream restored under another video extension, which
        // the player reads through the transport-stream loader.
        bool asTransportStream = false;
    };

    EncryptedMediaRestorationJob() = default;
    void fault(Step step) const;
    void runBackgroundPhase();
    void backgroundPhaseEnded(Staged staged);
    void commit();
    void rollback(std::exception_ptr error);
    void removePlainOutput(std::exception_ptr& error);
    void preservePlainOutput(std::exception_ptr& error, bool sourceSafe);

    std::filesystem::path sourceURL_;
    std::shared_ptr<EncryptedMediaReader> reader_;
    std::filesystem::path outputURL_;
    std::weak_ptr<Player> player_;
    Options options_;
    std::shared_ptr<EncryptedMediaJobControl> control_;
    std::shared_ptr<EncryptedMediaAnchoredSourceSnapshot> snapshot_;
    std::shared_ptr<EncryptedMediaStagedDecryption> decryption_;
    std::shared_ptr<EncryptedMediaAnchoredQuarantinedFile> quarantined_;
    bool asTransportStream_ = false;
    bool playerStaged_ = false;
};

}  // namespace mirl
