/*
 * Keeps the one installed hand-off behind a mutex. Lookups copy the shared_ptr under the lock and
 * query it after release, so installing another meanwhile neither waits for the query nor destroys
 * the object in use.
 */
#include "live-captions/live_caption_handoff.h"

#include <mutex>

namespace mirl {

namespace {

std::mutex handoffMutex;
std::shared_ptr<LiveCaptionHandoff> installedHandoff;

}  // namespace

void LiveCaptionHandoff::install(std::shared_ptr<LiveCaptionHandoff> handoff) {
    std::lock_guard lock(handoffMutex);
    installedHandoff = std::move(handoff);
}

std::shared_ptr<LiveCaptionHandoff> LiveCaptionHandoff::current() {
    std::lock_guard lock(handoffMutex);
    return installedHandoff;
}

std::optional<std::string> LiveCaptionHandoff::originalURLFor(const std::string& loopbackURL) {
    const auto handoff = current();
    return handoff ? handoff->originalURL(loopbackURL) : std::nullopt;
}

}  // namespace mirl
