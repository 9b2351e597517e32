/*
 * Takes one encrypted file at a time through a chain of callbacks: header check, password prompt,
 * opening on a worker, then the completion with a reader or null. A failure leads to an alert,
 * from which the chain either starts over at the header check or ends. Every way to the end goes
 * through finish(), which frees the turn and starts the next waiting attempt. Callbacks hold the
 * coordinator weakly, so that they stop once it is gone.
 */
#include "app/encrypted_media_unlock.h"

#include <string.h>

#include <system_error>

#include "app/encrypted_media_unlock_prompts.h"
#include "encrypted-media/cancellation_error.h"
#include "encrypted-media/encrypted_media_error.h"
#include "encrypted-media/encrypted_media_format.h"
#include "foundation/localization.h"
#include "foundation/media_url.h"
#include "platform/dispatch/background_tasks.h"
#include "platform/dispatch/main_queue.h"

namespace mirl {

using platform::dispatch::BackgroundTasks;
using platform::dispatch::MainQueue;

namespace {

// explicit_bzero is used because a plain memset before clear() could be optimised away. It must
// come first: after clear() the size is 0 and nothing would be overwritten.
void wipe(std::string& text) {
    if (!text.empty()) ::explicit_bzero(text.data(), text.size());
    text.clear();
}

}  // namespace

// One request with all it needs to the end. It is shared, since each callback of the chain keeps
// it alive for the next step, through any number of retries.
struct EncryptedMediaUnlock::Attempt {
    MediaURL url;
    PlayerWindow* sheetWindow;
    Completion completion;
};

EncryptedMediaUnlock::EncryptedMediaUnlock(EncryptedMediaUnlockPrompts& prompts)
    : prompts_(prompts), self_(std::make_shared<EncryptedMediaUnlock*>(this)) {}

EncryptedMediaUnlock::~EncryptedMediaUnlock() = default;

void EncryptedMediaUnlock::prepareForPlayback(const MediaURL& url, PlayerWindow* sheetWindow,
                                              Completion completion) {
    MainQueue::assertMainThread("EncryptedMediaUnlock::prepareForPlayback");
    waiting_.push_back(std::make_shared<Attempt>(Attempt{url, sheetWindow, std::move(completion)}));
    // Counts waiting attempts as well as the running one, while running_ tells only whether a turn
    // is taken.
    ++pending_;
    if (!running_) startNext();
}

void EncryptedMediaUnlock::startNext() {
    if (waiting_.empty()) return;
    // Set here and not in the posted task, so that a second request made before the task runs is
    // queued and does not start beside this one.
    running_ = true;
    auto attempt = std::move(waiting_.front());
    waiting_.pop_front();
    // The completion must never run inside prepareForPlayback, nor the
    // prompt's answer.
    MainQueue::post([weak = std::weak_ptr(self_), attempt] {
        if (auto self = weak.lock()) (*self)->ask(attempt);
    });
}

void EncryptedMediaUnlock::ask(std::shared_ptr<Attempt> attempt) {
    // What the header shows without a password (a file cut short, one that
    // is no container, one that is gone) is said before a password is asked
    // for that could not help.
    const std::string path = attempt->url.path();
    // The worker gets only a copy of the path and so touches neither the coordinator nor the
    // attempt. Of the header only success matters here; open() goes back to the file by its path.
    BackgroundTasks::run([path] { return EncryptedMediaFormat::inspect(path); },
                         [weak = std::weak_ptr(self_),
                          attempt](platform::dispatch::Outcome<EncryptedMediaHeader> header) {
                             auto self = weak.lock();
                             if (!self) return;
                             if (!header.succeeded()) {
                                 (*self)->failed(attempt, header.error());
                                 return;
                             }
                             (*self)->askForPassword(attempt);
                         });
}

void EncryptedMediaUnlock::askForPassword(std::shared_ptr<Attempt> attempt) {
    prompts_.requestPassword(
        attempt->url.lastPathComponent(), attempt->sheetWindow,
        [weak = std::weak_ptr(self_), attempt](std::optional<std::string> password) mutable {
            auto self = weak.lock();
            if (!self) {
                // With the coordinator gone nobody else will use the password, so it is wiped
                // here.
                if (password) wipe(*password);
                return;
            }
            // No value means the user cancelled. An empty string is a password like any other and
            // goes on to open().
            if (!password) {
                (*self)->finish(*attempt, nullptr);
                return;
            }
            (*self)->open(std::move(attempt), std::move(*password));
        });
}

void EncryptedMediaUnlock::open(std::shared_ptr<Attempt> attempt, std::string password) {
    const std::string path = attempt->url.path();
    BackgroundTasks::run(
        [path, password = std::move(password)]() mutable {
            // A destructor does the wiping so that it happens both on return and when open()
            // throws. The lambda is mutable because its own captured password is overwritten.
            struct WipeOnExit {
                std::string& text;
                ~WipeOnExit() { wipe(text); }
            } wipeOnExit{password};
            return EncryptedMediaFormat::open(path, password);
        },
        [weak = std::weak_ptr(self_),
         attempt](platform::dispatch::Outcome<std::shared_ptr<EncryptedMediaReader>> outcome) {
            auto self = weak.lock();
            if (!self) return;
            if (outcome.succeeded()) {
                (*self)->finish(*attempt, std::move(outcome.value()));
                return;
            }
            (*self)->failed(attempt, outcome.error());
        });
}

void EncryptedMediaUnlock::failed(std::shared_ptr<Attempt> attempt,
                                  const std::exception_ptr& error) {
    // A cancellation is no fault to explain: it ends the attempt without an alert.
    if (CancellationError::isCancellation(error)) {
        finish(*attempt, nullptr);
        return;
    }
    prompts_.showPlaybackError(playbackErrorText(error), attempt->sheetWindow,
                               [weak = std::weak_ptr(self_), attempt](bool retry) {
                                   auto self = weak.lock();
                                   if (!self) return;
                                   if (retry) {
                                       (*self)->ask(attempt);
                                   } else {
                                       (*self)->finish(*attempt, nullptr);
                                   }
                               });
}

void EncryptedMediaUnlock::finish(Attempt& attempt, std::shared_ptr<EncryptedMediaReader> reader) {
    // Both are updated before the completion runs, so that it may call prepareForPlayback itself.
    // If B waits and the completion of A asks for C, that call queues C behind B and starts B;
    // running_ is then true again, and the check below starts nothing more.
    --pending_;
    running_ = false;
    attempt.completion(std::move(reader));
    // The completion may have asked for another file itself; that one then
    // waits its turn behind those asked for before.
    if (!running_) startNext();
}

std::string EncryptedMediaUnlock::playbackErrorText(const std::exception_ptr& error) {
    try {
        // Rethrowing is the way to get at the type behind an exception_ptr. Whatever matches
        // neither type, such as bad_alloc, falls through to the fixed text below.
        std::rethrow_exception(error);
    } catch (const EncryptedMediaError& failure) {
        return failure.description();
    } catch (const std::system_error& failure) {
        return failure.code().message();
    } catch (...) {
    }
    return Localization::string("player.encrypted_play_error.fallback",
                                "The password is incorrect or the encrypted file is damaged.");
}

}  // namespace mirl
