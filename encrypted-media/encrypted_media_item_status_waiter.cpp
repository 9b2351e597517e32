/*
 * Turns a player item's status changes into a single callback. The observation and the timer both
 * lead to finish(), which takes the stored continuation and so closes the wait to whoever comes
 * later. The caller must hold the returned pointer: once it is dropped, the queued tasks find no
 * waiter and the callback does not run.
 */
#include "encrypted-media/encrypted_media_item_status_waiter.h"

#include "encrypted-media/encrypted_media_wait_timeout.h"
#include "platform/dispatch/main_queue.h"

namespace mirl {

using platform::dispatch::MainQueue;

std::shared_ptr<EncryptedMediaItemStatusWaiter> EncryptedMediaItemStatusWaiter::wait(
    std::shared_ptr<platform::media::PlayerItem> item, double timeout, Completion done) {
    MainQueue::assertMainThread("EncryptedMediaItemStatusWaiter::wait");
    auto waiter = std::make_shared<EncryptedMediaItemStatusWaiter>();
    waiter->continuation_ = std::move(done);
    std::weak_ptr<EncryptedMediaItemStatusWaiter> weak = waiter;
    std::weak_ptr<platform::media::PlayerItem> weakItem = item;
    const auto settle = [weak, weakItem] {
        const auto current = weakItem.lock();
        if (!current || current->status() == Status::unknown) return;
        MainQueue::post([weak, weakItem] {
            const auto waiter = weak.lock();
            const auto item = weakItem.lock();
            // The status is read again here, so the callback gets the value current on the main
            // queue.
            if (waiter && item) waiter->finish(item->status());
        });
    };
    // The initial delivery settles an item that is ready (or failed) already.
    waiter->observation_ = item->observe(platform::media::PlayerItemProperty::status, settle, true);
    MainQueue::postAfter(encryptedMediaWaitTimeout(timeout), [weak] {
        if (const auto waiter = weak.lock()) waiter->finish(Status::unknown);
    });
    return waiter;
}

void EncryptedMediaItemStatusWaiter::finish(Status status) {
    if (!continuation_) return;
    // The caller usually drops this waiter from inside the continuation.
    const auto keep = shared_from_this();
    Completion continuation = std::move(continuation_);
    // A moved-from std::function has an unspecified value; the explicit null makes the check above
    // stop a second call, even one from inside the continuation.
    continuation_ = nullptr;
    if (observation_) observation_->invalidate();
    observation_.reset();
    continuation(status);
}

}  // namespace mirl
