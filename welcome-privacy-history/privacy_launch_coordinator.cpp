/*
 * Holds media opens back until the privacy onboarding is finished, then passes them on in one
 * batch. Both enqueue methods go through append, which drops opens once the phase is completed.
 * After construction, finishOnboarding is the one way into that phase, and nothing leads out of
 * it.
 */
#include "welcome-privacy-history/privacy_launch_coordinator.h"

#include <algorithm>

#include "preferences/first_run_manager.h"

namespace mirl {

PrivacyLaunchCoordinator& PrivacyLaunchCoordinator::shared() {
    static PrivacyLaunchCoordinator gate(
        {[] { return FirstRunManager::hasCompleted(FirstRunManager::Key::privacyOnboarding); },
         [] { FirstRunManager::markCompleted(FirstRunManager::Key::privacyOnboarding); }});
    return gate;
}

// An empty hasCompleted function counts as not completed, so the gate starts pending.
PrivacyLaunchCoordinator::PrivacyLaunchCoordinator(OnboardingMarker marker)
    : phase_(marker.hasCompleted && marker.hasCompleted() ? Phase::completed : Phase::pending),
      markCompleted_(std::move(marker.markCompleted)) {}

void PrivacyLaunchCoordinator::beginPresentation() {
    if (phase_ == Phase::pending) phase_ = Phase::presenting;
}

void PrivacyLaunchCoordinator::append(DeferredMediaOpen open) {
    if (phase_ == Phase::completed) return;
    // Equality covers the whole entry, including URL order and each optional field; the first
    // arrival keeps its place.
    if (std::find(pendingOpens_.begin(), pendingOpens_.end(), open) != pendingOpens_.end()) return;
    pendingOpens_.push_back(std::move(open));
}

void PrivacyLaunchCoordinator::enqueue(const std::vector<std::string>& urls) {
    if (urls.empty()) return;
    append(DeferredMediaOpen::files(urls));
}

void PrivacyLaunchCoordinator::enqueueNetworkHandoff(const std::string& video,
                                                     std::optional<std::string> audioURL,
                                                     std::optional<std::string> referer,
                                                     std::optional<std::string> userAgent,
                                                     std::optional<std::string> subtitlePath,
                                                     std::optional<std::string> title) {
    append(DeferredMediaOpen::networkHandoff(
        NetworkHandoff{video, std::move(audioURL), std::move(referer), std::move(userAgent),
                       std::move(subtitlePath), std::move(title)}));
}

void PrivacyLaunchCoordinator::finishOnboarding() {
    if (phase_ == Phase::completed) return;
    if (markCompleted_) markCompleted_();
    // Set before the handler runs, so that opens it makes are not deferred and a nested call
    // returns at the top.
    phase_ = Phase::completed;
    // The queue is emptied whether or not a handler is set; without one the taken opens are
    // dropped.
    std::vector<DeferredMediaOpen> taken = std::move(pendingOpens_);
    pendingOpens_.clear();
    if (!taken.empty() && onFlush_) onFlush_(std::move(taken));
}

}  // namespace mirl
