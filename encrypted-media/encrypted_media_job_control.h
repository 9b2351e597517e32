#pragma once

#include <exception>
#include <functional>
#include <memory>

#include "encrypted-media/encrypted_media_cancellation.h"
#include "encrypted-media/encrypted_media_progress.h"
#include "encrypted-media/encrypted_media_progress_throttle.h"

namespace mirl {

class EncryptedMediaPlaybackProbe;

// What a protect or restore job reports, on the main queue.
struct EncryptedMediaJobEvents {
    // Whole percents of the heavy step, as fractions, rising, 1 always.
    std::function<void(double fraction)> progress;
    // The new file is written; its verification starts.
    std::function<void()> verifying;
    // Once: nothing on success, CancellationError after a cancel, else the
    // failure to show.
    std::function<void(std::exception_ptr error)> finished;
};

// The bookkeeping both jobs share: the two ways to stop (the token the
// workers poll, the flag the main-thread steps check, and the probe under
// way), the commit during which nothing stops, and the one ending. Main
// thread only, apart from the progress handler.
class EncryptedMediaJobControl : public std::enable_shared_from_this<EncryptedMediaJobControl> {
  public:
    explicit EncryptedMediaJobControl(EncryptedMediaJobEvents events);

    // True while the job runs (a committing job goes on to its end).
    bool cancel();
    // CancellationError once cancel() was called.
    void checkCancellation() const;
    const std::shared_ptr<EncryptedMediaCancellation>& token() const { return token_; }
    void setProbe(std::shared_ptr<EncryptedMediaPlaybackProbe> probe);

    void setCommitInProgress(bool inProgress) { commitInProgress_ = inProgress; }
    bool isCommitInProgress() const { return commitInProgress_; }
    bool isFinished() const { return finished_; }

    void verifying();
    // Only the first call reports.
    void finish(std::exception_ptr error);
    // For the workers: throttled percents hop to the main queue.
    EncryptedMediaProgressHandler progressHandler();

  private:
    EncryptedMediaJobEvents events_;
    std::shared_ptr<EncryptedMediaCancellation> token_;
    std::shared_ptr<EncryptedMediaProgressThrottle> throttle_;
    std::shared_ptr<EncryptedMediaPlaybackProbe> probe_;
    bool cancelled_ = false;
    bool commitInProgress_ = false;
    bool finished_ = false;
};

}  // namespace mirl
