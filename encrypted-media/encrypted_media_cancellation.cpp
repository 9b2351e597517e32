/*
 * Guards one flag with one lock: cancel() sets it and the checks read it. performCommit() holds
 * the lock from its look at the flag until the step ends, so no cancellation falls in between.
 */
#include "encrypted-media/encrypted_media_cancellation.h"

#include "encrypted-media/cancellation_error.h"

namespace mirl {

void EncryptedMediaCancellation::cancel() {
    lock_.withLock([&] { cancelled_ = true; });
}

void EncryptedMediaCancellation::checkCancellation() const {
    if (isCancelled()) throw CancellationError();
}

bool EncryptedMediaCancellation::isCancelled() const {
    return lock_.withLock([&] { return cancelled_; });
}

void EncryptedMediaCancellation::performCommit(const std::function<void()>& step) {
    lock_.withLock([&] {
        if (cancelled_) throw CancellationError();
        step();
    });
}

}  // namespace mirl
