#pragma once

// The first-launch privacy gate: while the privacy onboarding is
// outstanding, every media open is held back in arrival order and handed to
// the flush handler the moment the user finishes the onboarding.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace mirl {

class PrivacyLaunchCoordinator {
  public:
    enum class Phase : std::uint8_t { pending, presenting, completed };

    struct NetworkHandoff {
        std::string video;
        std::optional<std::string> audioURL;
        std::optional<std::string> referer;
        std::optional<std::string> userAgent;
        std::optional<std::string> subtitlePath;
        std::optional<std::string> title;
        bool operator==(const NetworkHandoff&) const = default;
    };

    // One held-back open: a batch of URLs (files or network URLs as the
    // player core received them), or a web hand-off.
    struct DeferredMediaOpen {
        std::variant<std::vector<std::string>, NetworkHandoff> value;

        static DeferredMediaOpen files(std::vector<std::string> urls) { return {std::move(urls)}; }
        static DeferredMediaOpen networkHandoff(NetworkHandoff handoff) {
            return {std::move(handoff)};
        }
        const std::vector<std::string>* filesValue() const { return std::get_if<0>(&value); }
        const NetworkHandoff* handoffValue() const { return std::get_if<1>(&value); }
        bool operator==(const DeferredMediaOpen&) const = default;
    };

    using FlushHandler = std::function<void(std::vector<DeferredMediaOpen>)>;

    // The first-run marker of the onboarding, read once at creation and
    // written when it finishes.
    struct OnboardingMarker {
        std::function<bool()> hasCompleted;
        std::function<void()> markCompleted;
    };

    // The process's gate, made on first use over the first-run marker
    // "privacyOnboarding". Main thread only.
    static PrivacyLaunchCoordinator& shared();

    explicit PrivacyLaunchCoordinator(OnboardingMarker marker);

    Phase phase() const { return phase_; }
    const std::vector<DeferredMediaOpen>& pendingOpens() const { return pendingOpens_; }

    bool shouldDeferMediaOpen() const { return phase_ != Phase::completed; }
    bool shouldKeepWelcomeWindowOpen() const {
        return phase_ == Phase::pending || phase_ == Phase::presenting;
    }

    void beginPresentation();
    void enqueue(const std::vector<std::string>& urls);
    void enqueueNetworkHandoff(const std::string& video, std::optional<std::string> audioURL,
                               std::optional<std::string> referer,
                               std::optional<std::string> userAgent,
                               std::optional<std::string> subtitlePath,
                               std::optional<std::string> title);
    // Writes the marker, completes the gate and hands the queue over.
    void finishOnboarding();

    const FlushHandler& onFlush() const { return onFlush_; }
    void setOnFlush(FlushHandler handler) { onFlush_ = std::move(handler); }

  private:
    void append(DeferredMediaOpen open);

    Phase phase_;
    std::vector<DeferredMediaOpen> pendingOpens_;
    FlushHandler onFlush_;
    std::function<void()> markCompleted_;
};

}  // namespace mirl
