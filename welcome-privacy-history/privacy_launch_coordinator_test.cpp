/*
 * Drives the launch gate through its phases with an in-memory marker in place of the stored
 * first-run flag. Marker supplies the two callbacks, counts writes and can log them into the same
 * list as the flush, so that their order can be compared. The tests cover deferral, whole-entry
 * deduplication, the single flush, and finishing with no handler or an empty queue.
 */
#include "welcome-privacy-history/privacy_launch_coordinator.h"

#include <gtest/gtest.h>

namespace mirl {
namespace {

using Open = PrivacyLaunchCoordinator::DeferredMediaOpen;
using Phase = PrivacyLaunchCoordinator::Phase;

struct Marker {
    bool exists = false;
    int writes = 0;
    std::vector<std::string>* events = nullptr;

    // Both closures capture this, so the Marker must stay in place and outlive the gate's calls to
    // them; each test declares it before the gate.
    PrivacyLaunchCoordinator::OnboardingMarker functions() {
        return {[this] { return exists; },
                [this] {
                    exists = true;
                    ++writes;
                    if (events) events->push_back("marker");
                }};
    }
};

TEST(PrivacyLaunchCoordinatorTest, FirstLaunchDefersUntilOnboardingFinishes) {
    Marker marker;
    PrivacyLaunchCoordinator gate(marker.functions());
    EXPECT_EQ(gate.phase(), Phase::pending);
    EXPECT_TRUE(gate.shouldDeferMediaOpen());
    EXPECT_TRUE(gate.shouldKeepWelcomeWindowOpen());

    gate.finishOnboarding();
    EXPECT_EQ(gate.phase(), Phase::completed);
    EXPECT_FALSE(gate.shouldDeferMediaOpen());
    EXPECT_FALSE(gate.shouldKeepWelcomeWindowOpen());
    EXPECT_TRUE(marker.exists);
}

TEST(PrivacyLaunchCoordinatorTest, MarkerPresentStartsCompletedAndNeverFlushes) {
    // Sets exists alone; writes and events keep their defaults.
    Marker marker{true};
    PrivacyLaunchCoordinator gate(marker.functions());
    int flushes = 0;
    gate.setOnFlush([&](std::vector<Open>) { ++flushes; });
    EXPECT_EQ(gate.phase(), Phase::completed);
    // append returns early in the completed phase, so neither this batch nor the hand-off below is
    // queued.
    gate.enqueue({"file:///a.mkv"});
    gate.enqueueNetworkHandoff("https://h/v.m3u8", {}, {}, {}, {}, {});
    EXPECT_TRUE(gate.pendingOpens().empty());
    gate.beginPresentation();
    // Returns before the marker callback is reached, hence zero writes as well as zero flushes.
    gate.finishOnboarding();
    EXPECT_EQ(gate.phase(), Phase::completed);
    EXPECT_EQ(flushes, 0);
    EXPECT_EQ(marker.writes, 0);
}

TEST(PrivacyLaunchCoordinatorTest, DeduplicatesWholeEntriesOnly) {
    Marker marker;
    PrivacyLaunchCoordinator gate(marker.functions());
    gate.enqueue({"file:///a.mkv", "file:///b.mkv"});
    gate.enqueue({"file:///a.mkv", "file:///b.mkv"});
    gate.enqueue({"file:///b.mkv", "file:///a.mkv"});
    gate.enqueue({"file:///a.mkv"});
    gate.enqueue({});
    gate.enqueueNetworkHandoff("https://h/v", "https://h/a", "https://h/", "UA", "/s.srt",
                               std::nullopt);
    gate.enqueueNetworkHandoff("https://h/v", "https://h/a", "https://h/", "UA", "/s.srt",
                               std::nullopt);
    gate.enqueueNetworkHandoff("https://h/v", "https://h/a", "https://h/", "UA", "/s.srt", "Title");
    gate.enqueueNetworkHandoff("https://h/v", "https://h/a", "https://h/", "UA", "/s.srt", "");
    // Nine calls leave six entries: the repeated pair, the empty batch and the repeated hand-off
    // are dropped, while a reversed order, a subset and a different title each count as new.
    ASSERT_EQ(gate.pendingOpens().size(), 6u);
    EXPECT_EQ(gate.pendingOpens()[2], Open::files({"file:///a.mkv"}));
    EXPECT_EQ(gate.pendingOpens()[3].handoffValue()->title, std::nullopt);
    EXPECT_EQ(gate.pendingOpens()[4].handoffValue()->title, std::optional<std::string>("Title"));
    // An absent title and an empty one are different entries, since an optional without a value
    // never equals one holding an empty string.
    EXPECT_EQ(gate.pendingOpens()[5].handoffValue()->title, std::optional<std::string>(""));
}

TEST(PrivacyLaunchCoordinatorTest, FlushesInArrivalOrderAfterWritingTheMarker) {
    std::vector<std::string> events;
    Marker marker;
    marker.events = &events;
    PrivacyLaunchCoordinator gate(marker.functions());
    std::vector<Open> flushed;
    // The handler looks at the gate in the middle of the flush, when phase and queue must already
    // have changed.
    gate.setOnFlush([&](std::vector<Open> opens) {
        events.push_back("flush");
        // The handler's own opens must pass the gate.
        EXPECT_FALSE(gate.shouldDeferMediaOpen());
        EXPECT_TRUE(gate.pendingOpens().empty());
        flushed = std::move(opens);
    });
    gate.enqueue({"file:///one.mkv"});
    gate.enqueueNetworkHandoff("https://h/v", {}, {}, {}, {}, "t");
    gate.enqueue({"file:///two.mkv"});

    gate.finishOnboarding();
    EXPECT_EQ(events, (std::vector<std::string>{"marker", "flush"}));
    ASSERT_EQ(flushed.size(), 3u);
    EXPECT_EQ(flushed[0], Open::files({"file:///one.mkv"}));
    EXPECT_NE(flushed[1].handoffValue(), nullptr);
    EXPECT_EQ(flushed[2], Open::files({"file:///two.mkv"}));

    // The second call stops at the phase check, so there is no new event and still one write.
    gate.finishOnboarding();
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(marker.writes, 1);
}

TEST(PrivacyLaunchCoordinatorTest, EmptyQueueDoesNotCallTheHandler) {
    Marker marker;
    PrivacyLaunchCoordinator gate(marker.functions());
    int flushes = 0;
    gate.setOnFlush([&](std::vector<Open>) { ++flushes; });
    // The marker is written even with nothing queued; only the handler call depends on the queue.
    gate.finishOnboarding();
    EXPECT_EQ(flushes, 0);
    EXPECT_EQ(marker.writes, 1);
}

TEST(PrivacyLaunchCoordinatorTest, WithoutHandlerTheQueueIsDiscarded) {
    Marker marker;
    PrivacyLaunchCoordinator gate(marker.functions());
    gate.enqueue({"file:///a.mkv"});
    // The queue is moved out before the handler is tested, so the opens are not kept for a handler
    // set later.
    gate.finishOnboarding();
    EXPECT_TRUE(gate.pendingOpens().empty());
    EXPECT_EQ(gate.phase(), Phase::completed);
}

TEST(PrivacyLaunchCoordinatorTest, PresentationPhases) {
    Marker marker;
    PrivacyLaunchCoordinator gate(marker.functions());
    gate.beginPresentation();
    EXPECT_EQ(gate.phase(), Phase::presenting);
    EXPECT_TRUE(gate.shouldDeferMediaOpen());
    EXPECT_TRUE(gate.shouldKeepWelcomeWindowOpen());
    // Only pending turns into presenting, so a repeat changes nothing.
    gate.beginPresentation();
    EXPECT_EQ(gate.phase(), Phase::presenting);
    // Presenting still defers, as append refuses opens only in the completed phase.
    gate.enqueue({"file:///a.mkv"});
    EXPECT_EQ(gate.pendingOpens().size(), 1u);
    gate.finishOnboarding();
    gate.beginPresentation();
    EXPECT_EQ(gate.phase(), Phase::completed);
}

TEST(PrivacyLaunchCoordinatorTest, MarkerIsReadOnlyAtCreation) {
    Marker marker;
    PrivacyLaunchCoordinator gate(marker.functions());
    // The constructor has already turned the marker's answer into the phase, so a later change
    // goes unseen.
    marker.exists = true;
    EXPECT_EQ(gate.phase(), Phase::pending);
}

}  // namespace
}  // namespace mirl
