/*
 * Settles each loading request at most once by testing and setting both flags under one lock,
 * which stays held while the request is answered.
 */
#include "encrypted-media/encrypted_media_loading_context.h"

namespace mirl {

using platform::media::MediaError;
using platform::media::ResourceLoadingRequest;

// The identity is read from the member because the parameter has been moved from by then; this
// needs request_ to be declared before id_.
EncryptedMediaLoadingContext::EncryptedMediaLoadingContext(
    std::shared_ptr<ResourceLoadingRequest> request)
    : request_(std::move(request)), id_(request_.get()) {}

void EncryptedMediaLoadingContext::cancel() {
    lock_.withLock([&] {
        if (!finished_) cancelled_ = true;
    });
}

void EncryptedMediaLoadingContext::finish(const std::optional<MediaError>& error) {
    lock_.withLock([&] {
        if (cancelled_ || finished_) return;
        // The request can end without this context being told, so its own state is checked too.
        if (request_->isCancelled() || request_->isFinished()) return;
        finished_ = true;
        if (error) {
            request_->finishLoading(*error);
        } else {
            request_->finishLoading();
        }
    });
}

bool EncryptedMediaLoadingContext::isActive() const {
    // A snapshot only: the state may change once the lock is released, so finish() checks again.
    return lock_.withLock([&] {
        return !cancelled_ && !finished_ && !request_->isCancelled() && !request_->isFinished();
    });
}

}  // namespace mirl
