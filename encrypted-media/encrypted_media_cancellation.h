#pragma once

#include <functional>

#include "foundation/lock.h"

namespace mirl {

// Shared between the thread running a long file operation and whoever may
// stop it. Cancelling either happens before the operation's commit (which then
// fails and leaves nothing behind) or after it (the output is complete): the
// commit runs under the same lock.
class EncryptedMediaCancellation {
  public:
    EncryptedMediaCancellation() = default;
    EncryptedMediaCancellation(const EncryptedMediaCancellation&) = delete;
    EncryptedMediaCancellation& operator=(const EncryptedMediaCancellation&) = delete;

    void cancel();
    // Throws CancellationError once cancel() was called.
    void checkCancellation() const;
    bool isCancelled() const;

    // Runs `step` under the lock unless already cancelled (then throws
    // CancellationError). A concurrent cancel() waits until the step is over.
    void performCommit(const std::function<void()>& step);

  private:
    mutable Lock lock_;
    bool cancelled_ = false;
};

}  // namespace mirl
