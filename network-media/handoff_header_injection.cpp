#include "network-media/handoff_header_injection.h"

#include <atomic>
#include <mutex>

namespace mirl {

namespace {
std::mutex mutex;
std::map<HandoffHeaderInjection::Owner, HandoffHeaderInjection::Headers> sets;
std::atomic<HandoffHeaderInjection::Owner> lastOwner{0};
}  // namespace

HandoffHeaderInjection::Owner HandoffHeaderInjection::makeOwner() { return ++lastOwner; }

void HandoffHeaderInjection::activate(Owner owner, Headers headers) {
    std::lock_guard lock(mutex);
    sets[owner] = std::move(headers);
}

void HandoffHeaderInjection::deactivate(Owner owner) {
    std::lock_guard lock(mutex);
    sets.erase(owner);
}

HandoffHeaderInjection::Headers HandoffHeaderInjection::headers(Owner owner) {
    std::lock_guard lock(mutex);
    const auto found = sets.find(owner);
    return found == sets.end() ? Headers{} : found->second;
}

}  // namespace mirl
