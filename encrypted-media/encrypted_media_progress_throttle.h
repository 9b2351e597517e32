#pragma once

#include <functional>

#include "encrypted-media/encrypted_media_progress.h"
#include "foundation/lock.h"

namespace mirl {

// Turns byte counts reported from worker threads into whole percents, each
// passed on at most once and in rising order, 100 always: a job of any size
// reaches the main thread at most 101 times.
class EncryptedMediaProgressThrottle {
  public:
    // The percent to pass on, or -1 when this report adds nothing.
    int accept(const EncryptedMediaProgress& progress);

  private:
    Lock lock_;
    int last_ = -1;
};

}  // namespace mirl
