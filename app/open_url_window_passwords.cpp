/*
 * Carries each keyring call from the main thread to a serial queue and posts the outcome back to
 * the main queue. Lookups take a ticket from the shared generation, and a newer ticket or an
 * invalidation makes them stale; saves take none, so they run regardless. Queued work holds the
 * panel's object only weakly, and callbacks are skipped once it is gone.
 */
#include "app/open_url_window_passwords.h"

#include <utility>

#include "app/open_url_window_controller.h"
#include "platform/dispatch/main_queue.h"

namespace mirl {

using platform::dispatch::Generation;
using platform::dispatch::MainQueue;
using platform::keychain::KeychainError;
using platform::keychain::KeychainStore;

// The private constructor leaves this as the way in, since weak_from_this() yields a usable owner
// only for an object held by a shared_ptr.
std::shared_ptr<OpenURLWindowPasswords> OpenURLWindowPasswords::make(
    std::shared_ptr<const KeychainStore> keychain) {
    return std::shared_ptr<OpenURLWindowPasswords>(new OpenURLWindowPasswords(std::move(keychain)));
}

OpenURLWindowPasswords::OpenURLWindowPasswords(std::shared_ptr<const KeychainStore> keychain)
    : keychain_(std::move(keychain)),
      lookups_(std::make_shared<Generation>()),
      queue_("com.quorvant.mirl.open-url.keychain") {}

// The queue still runs what was asked for before it joins: the saves, and
// none of the lookups, which nobody waits for any more.
OpenURLWindowPasswords::~OpenURLWindowPasswords() { lookups_->invalidate(); }

void OpenURLWindowPasswords::lookUp(const URL& url, Found found) {
    MainQueue::assertMainThread("OpenURLWindowPasswords.lookUp");
    const Generation::Ticket ticket = lookups_->next();
    queue_.async([keychain = keychain_, lookups = lookups_, ticket, url, owner = weak_from_this(),
                  found = std::move(found)]() mutable {
        // Checked when the task starts, so a stale lookup queued behind a slow one costs no
        // keyring call.
        if (!lookups->isCurrent(ticket)) return;
        auto saved = OpenURLWindowController::savedCredential(*keychain, url);
        MainQueue::post([lookups, ticket, owner = std::move(owner), found = std::move(found),
                         saved = std::move(saved)]() mutable {
            const auto self = owner.lock();
            // Checked again because the address may have changed while the keyring was answering.
            // On the main thread no other lookUp() can slip in between this check and the
            // callback.
            if (!self || !lookups->isCurrent(ticket)) return;
            found(std::move(saved));
        });
    });
}

void OpenURLWindowPasswords::forgetLookUp() { lookups_->invalidate(); }

void OpenURLWindowPasswords::save(const URL& url, Credential credential, Failed failed) {
    MainQueue::assertMainThread("OpenURLWindowPasswords.save");
    queue_.async([keychain = keychain_, url, credential = std::move(credential),
                  owner = weak_from_this(), failed = std::move(failed)]() mutable {
        try {
            OpenURLWindowController::saveCredential(*keychain, url, credential);
        } catch (const KeychainError& error) {
            // Only a refusal is reported; a save that works calls nothing back.
            MainQueue::post([error, owner = std::move(owner), failed = std::move(failed)] {
                if (const auto self = owner.lock()) failed(error);
            });
        }
    });
}

void OpenURLWindowPasswords::finishQueuedWorkForTesting() {
    // The queue is serial, so this empty task runs after all earlier ones. Answers they posted
    // still wait for the main queue to run.
    queue_.sync([] {});
}

}  // namespace mirl
