/*
 * Holds the shared state of one running job. Cancellation travels out to the workers and the
 * probe, progress travels back through a throttle and the main queue, and finish() ends both: from
 * then on cancel() returns false and late progress is dropped.
 */
#include "encrypted-media/encrypted_media_job_control.h"

#include "encrypted-media/cancellation_error.h"
#include "encrypted-media/encrypted_media_playback_probe.h"
#include "platform/dispatch/main_queue.h"

namespace mirl {

EncryptedMediaJobControl::EncryptedMediaJobControl(EncryptedMediaJobEvents events)
    : events_(std::move(events)),
      token_(std::make_shared<EncryptedMediaCancellation>()),
      throttle_(std::make_shared<EncryptedMediaProgressThrottle>()) {}

bool EncryptedMediaJobControl::cancel() {
    if (finished_) return false;
    // A cancel during the commit leaves no trace: neither the flag nor the token is set, so later
    // checks do not throw because of it.
    if (commitInProgress_) return true;
    cancelled_ = true;
    token_->cancel();
    // Stopping the probe may end the job at once, and its owner may let go
    // of it then: both stay until this call is over.
    const auto keep = shared_from_this();
    // The local copy keeps the probe alive if its cancel() leads to finish(), which resets probe_.
    if (const auto probe = probe_) probe->cancel();
    return true;
}

void EncryptedMediaJobControl::checkCancellation() const {
    token_->checkCancellation();
    if (cancelled_) throw CancellationError();
}

void EncryptedMediaJobControl::setProbe(std::shared_ptr<EncryptedMediaPlaybackProbe> probe) {
    probe_ = std::move(probe);
}

void EncryptedMediaJobControl::verifying() {
    if (events_.verifying) events_.verifying();
}

void EncryptedMediaJobControl::finish(std::exception_ptr error) {
    if (finished_) return;
    // Set before the callback runs, so a finish() or cancel() made from inside it returns at once.
    finished_ = true;
    commitInProgress_ = false;
    probe_.reset();
    if (events_.finished) events_.finished(error);
}

EncryptedMediaProgressHandler EncryptedMediaJobControl::progressHandler() {
    std::weak_ptr<EncryptedMediaJobControl> weak = weak_from_this();
    // Owns the throttle but not the control, so a worker may still call it after the job is gone.
    // A negative result from accept() posts nothing.
    return [weak, throttle = throttle_](const EncryptedMediaProgress& progress) {
        const int percent = throttle->accept(progress);
        if (percent < 0) return;
        platform::dispatch::MainQueue::post([weak, percent] {
            const auto control = weak.lock();
            if (control && !control->finished_ && control->events_.progress)
                control->events_.progress(percent / 100.0);
        });
    };
}

}  // namespace mirl
