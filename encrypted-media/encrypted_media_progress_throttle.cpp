/*
 * Floors the fraction to a whole percent under a shared high mark: 0.499 gives 49, dropped if 49
 * already went out.
 */
#include "encrypted-media/encrypted_media_progress_throttle.h"

#include <cmath>

namespace mirl {

int EncryptedMediaProgressThrottle::accept(const EncryptedMediaProgress& progress) {
    const int percent = static_cast<int>(std::floor(progress.fractionCompleted() * 100));
    return lock_.withLock([&] {
        if (percent != 100 && percent <= last_) return -1;
        last_ = percent;
        return percent;
    });
}

}  // namespace mirl
