/*
 * Runs the stored removal callback at most once, from invalidate() or the destructor, swapping it
 * out under the lock and calling it unlocked.
 */
#include "platform/media/observation.h"

namespace mirl::platform::media {

Observation::Observation(std::function<void()> remove) : remove_(std::move(remove)) {}

Observation::~Observation() { invalidate(); }

void Observation::invalidate() {
    std::function<void()> remove;
    {
        std::lock_guard lock(mutex_);
        remove.swap(remove_);
    }
    if (remove) remove();
}

}  // namespace mirl::platform::media
