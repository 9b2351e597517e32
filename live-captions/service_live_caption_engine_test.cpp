// The caption engine on a manual clock with fake providers and fake audio:
// its sessions, polls, seeks and failures as the user sees them through
// the delegate.
#include "live-captions/service_live_caption_engine.h"

#include <gmock/gmock.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "foundation/string_extensions.h"
#include "live-captions/live_caption_preferences.h"
#include "live-captions/live_caption_service_error.h"
#include "live-captions/live_caption_text.h"
#include "live-captions/open_ai_compatible_caption_translator.h"
#include "live-captions/testing/fake_caption_providers.h"
#include "live-captions/testing/loopback_caption_service.h"
#include "platform/dispatch/cancellation_error.h"
#include "platform/dispatch/clock.h"
#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/run_loop.h"
#include "preferences/preferences_test_support.h"

namespace mirl {
namespace {

using platform::dispatch::MainQueue;
using platform::dispatch::RunLoop;
using ::testing::Contains;
using ::testing::ElementsAre;
using testing::FakeAudioCapture;
using testing::FakeTranscriber;
using testing::FakeTranslator;
using ::testing::IsEmpty;
using ::testing::Not;

// Both callbacks write into one list, so a test can check the order of cues against statuses, not
// just that each arrived. A cue event carries only the count, as in "cues 1", and the texts and
// times are read from lastCues, which holds the latest list alone.
class RecordingDelegate final : public LiveCaptionEngineDelegate {
  public:
    void liveCaptionEngine(LiveCaptionEngine&,
                           const std::vector<SubtitleSupport::Cue>& cues) override {
        events.push_back("cues " + std::to_string(cues.size()));
        lastCues = cues;
    }
    void liveCaptionEngine(LiveCaptionEngine&, const std::optional<std::string>& status) override {
        // A cleared status is recorded as "status none", so clearing the line counts as an event
        // of its own.
        events.push_back(status ? "status " + *status : "status none");
    }
    std::vector<std::string> events;
    std::vector<SubtitleSupport::Cue> lastCues;
};

// These carry the "status " prefix that the recorder puts before each text, so they compare
// directly with entries of events.
const std::string kConnecting = "status Connecting to the live-caption service…";
const std::string kListening = "status Listening for speech…";
const std::string kTranscribing = "status Transcribing live captions…";

// Runs the engine on a clock and a playback position that move only when a test moves them. Each
// helper drains the main queue before it returns, so expectations see the settled state.
class CaptionEngineTest : public PreferencesTest {
  protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        // Work left on the queue by an earlier test would otherwise run inside this one. The
        // manual clock goes in before the engine is built.
        MainQueue::discardPending();
        clock = std::make_shared<platform::dispatch::ManualClock>();
        MainQueue::setClock(clock);
        // The process id keeps test processes running side by side out of each other's clips,
        // which matters because TearDown removes the whole folder.
        folder = std::filesystem::temp_directory_path() /
                 ("mirl-caption-engine-" + std::to_string(::getpid()));
        capture = std::make_shared<FakeAudioCapture>(folder);
        transcriber = std::make_shared<FakeTranscriber>();
        // translator is still null here and the engine gets its own copy of the pointer. A test
        // that wants translation has to build a new engine, as setting the member later changes
        // nothing.
        engine = std::make_unique<ServiceLiveCaptionEngine>(transcriber, translator, capture);
        engine->delegate = delegate;
        asset = platform::media::Asset::makeDescribed("file:///clips/talk.mp4", {});
    }
    void TearDown() override {
        // The engine goes first, while the clock and folder it was set up with still exist.
        // Discarding the queue afterwards also drops whatever its destruction may have posted.
        engine.reset();
        MainQueue::discardPending();
        MainQueue::setClock(nullptr);
        std::filesystem::remove_all(folder);
        PreferencesTest::TearDown();
    }

    // Passes no player item. The position is a callback that reads the member on each call, so the
    // engine sees later changes to playback without being told.
    void start() {
        engine->start(asset, nullptr, [this] { return playback; });
        RunLoop::runUntilIdle();
    }
    // Moves media and clock time on together.
    void advance(double seconds) {
        // The position moves before the clock does, so a poll that the clock sets off already
        // reads the new position. In the other order it would sample the old window.
        playback += seconds;
        clock->advance(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
        RunLoop::runUntilIdle();
    }
    // Answers the oldest held request. The assertion guards the fake, which takes the front of its
    // queue unchecked; when it fails it leaves only this helper, and the calling test goes on.
    void reply(platform::dispatch::Outcome<LiveCaptionTranscription> outcome) {
        ASSERT_FALSE(transcriber->pending.empty());
        transcriber->reply(std::move(outcome));
        RunLoop::runUntilIdle();
    }
    // from is an event count taken earlier and must not exceed the present size, or the range
    // would be invalid.
    std::vector<std::string> eventsSince(std::size_t from) const {
        return {delegate->events.begin() + static_cast<std::ptrdiff_t>(from),
                delegate->events.end()};
    }

    std::shared_ptr<platform::dispatch::ManualClock> clock;
    std::filesystem::path folder;
    std::shared_ptr<FakeAudioCapture> capture;
    std::shared_ptr<FakeTranscriber> transcriber;
    std::shared_ptr<FakeTranslator> translator;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::unique_ptr<ServiceLiveCaptionEngine> engine;
    std::shared_ptr<platform::media::Asset> asset;
    // Less than one 4-second window into the media, so the first window would begin at -2.5 and is
    // expected to begin at 0 instead.
    double playback = 1.5;
};

// Follows one window all the way. With playback at 1.5 the window covers 0 to 4, the cue is placed
// at the playback position and lasts 5 seconds (1.5 to 6.5), and lastSampleEnd becomes the end of
// the window, 4.0.
TEST_F(CaptionEngineTest, AWindowBecomesACueThroughTheService) {
    start();
    EXPECT_TRUE(engine->isProviderReady());
    EXPECT_THAT(delegate->events, ElementsAre("status Starting live captions…", kConnecting,
                                              "status none", kListening, kTranscribing));
    ASSERT_EQ(transcriber->requests.size(), 1u);
    const auto& request = transcriber->requests[0];
    EXPECT_EQ(request.sequence, 0);
    EXPECT_EQ(request.mediaStartMilliseconds, 0);
    EXPECT_EQ(request.audioData.size(), 128044u);
    EXPECT_EQ(request.sessionID.size(), 36u);
    EXPECT_EQ(request.sessionID, lowercased(request.sessionID));
    reply(FakeTranscriber::text("  hello there "));
    // The first five events were checked above, so only what the answer caused is compared here.
    EXPECT_THAT(eventsSince(5), ElementsAre("cues 1", "status none"));
    EXPECT_EQ(delegate->lastCues[0].text, "hello there");
    EXPECT_DOUBLE_EQ(delegate->lastCues[0].start, 1.5);
    EXPECT_DOUBLE_EQ(delegate->lastCues[0].end, 6.5);
    EXPECT_DOUBLE_EQ(engine->lastSampleEnd(), 4.0);
    // The clip on disk has to be gone once its window is answered.
    EXPECT_EQ(capture->leftoverFiles(), 0u);
}

TEST_F(CaptionEngineTest, PollsSampleOnlyNewAudioAndNumberTheirRequests) {
    // The window starts at 12.3456 - 4 = 8.3456 s, sent as 8345 ms: the fraction is cut off, not
    // rounded up to 8346.
    playback = 12.3456;
    start();
    ASSERT_EQ(transcriber->requests.size(), 1u);
    EXPECT_EQ(transcriber->requests[0].mediaStartMilliseconds, 8345);
    reply(FakeTranscriber::text("one"));
    // The window from 8.35 is captioned; 2 s later the next window would
    // overlap it by 2 s and is skipped, 2 s after that it is taken.
    advance(2.0);
    EXPECT_EQ(transcriber->requests.size(), 1u);
    advance(2.0);
    ASSERT_EQ(transcriber->requests.size(), 2u);
    EXPECT_EQ(transcriber->requests[1].sequence, 1);
    // Playback is now 16.3456, so the window starts at 12.3456, just where the captioned one
    // ended.
    EXPECT_EQ(transcriber->requests[1].mediaStartMilliseconds, 12345);
}

TEST_F(CaptionEngineTest, ASeekClearsTheCuesDropsTheLateAnswerAndResumesAtTheTarget) {
    playback = 30;
    start();
    reply(FakeTranscriber::text("before"));
    // Captions 26 to 30 are in, and at 34 the window from 30 to 34 is sent and stays unanswered,
    // so the seek below starts with a request in flight.
    advance(4.0);
    ASSERT_EQ(transcriber->requests.size(), 2u);
    const auto before = delegate->events.size();
    const auto token = engine->beginSeek(34, 10);
    ASSERT_TRUE(token);
    // A seek from a position to itself gets no token, and the one handed out before stays usable,
    // as completeSeek shows below.
    EXPECT_EQ(engine->beginSeek(10, 10), std::nullopt);
    // The sampled end moves to one window before the target, 10 - 4 = 6, so the first window after
    // the seek is not skipped as an overlap with audio heard at 30.
    EXPECT_DOUBLE_EQ(engine->lastSampleEnd(), 6.0);
    EXPECT_THAT(delegate->events.back(), "cues 0");
    // The cues are cleared within beginSeek itself, but the provider's cancel is checked only
    // after the queue has run.
    RunLoop::runUntilIdle();
    EXPECT_THAT(transcriber->calls, Contains("cancel"));
    // The request that was in flight answers after all: nothing shows.
    reply(
        FakeTranscriber::failure(std::make_exception_ptr(platform::dispatch::CancellationError())));
    EXPECT_THAT(eventsSince(before), ElementsAre("cues 0"));
    playback = 10;
    bool resumed = false;
    engine->completeSeek(*token, 10, [&] { resumed = true; });
    RunLoop::runUntilIdle();
    EXPECT_TRUE(resumed);
    ASSERT_EQ(transcriber->requests.size(), 3u);
    EXPECT_EQ(transcriber->requests[2].mediaStartMilliseconds, 6000);
    // Numbering runs on across the seek: 0 and 1 were sent before it, so this request is 2.
    EXPECT_EQ(transcriber->requests[2].sequence, 2);
    EXPECT_EQ(capture->leftoverFiles(), 1u);  // the window now in flight
}

// Two seeks overlap, and the second makes the first token stale. Completing the first must send
// nothing, while completing the second sends exactly one request. Both pass an empty callback,
// which completeSeek has to accept.
TEST_F(CaptionEngineTest, AnOlderSeekTokenNoLongerResumes) {
    playback = 20;
    start();
    const auto first = engine->beginSeek(20, 5);
    const auto second = engine->beginSeek(5, 15);
    RunLoop::runUntilIdle();
    const auto requests = transcriber->requests.size();
    engine->completeSeek(*first, 5, {});
    RunLoop::runUntilIdle();
    EXPECT_EQ(transcriber->requests.size(), requests);
    playback = 15;
    engine->completeSeek(*second, 15, {});
    RunLoop::runUntilIdle();
    EXPECT_EQ(transcriber->requests.size(), requests + 1);
}

TEST_F(CaptionEngineTest, AStalledTapShowsBufferingAndStillReadsTheWindow) {
    capture->pinnedInstalled = true;
    // One second of buffered audio is less than the 4-second window, which gives the buffering
    // status; the clip is still extracted once.
    capture->buffered = 1.0;
    capture->processCalls = 0;
    start();
    EXPECT_THAT(delegate->events, Contains("status Buffering audio for live captions…"));
    EXPECT_EQ(capture->extractedStarts.size(), 1u);
}

TEST_F(CaptionEngineTest, ServiceFailuresBecomeTheirTextsAndPollingGoesOn) {
    start();
    reply(FakeTranscriber::failure(
        std::make_exception_ptr(LiveCaptionServiceError::httpStatus(401, "Invalid API key"))));
    EXPECT_EQ(delegate->events.back(),
              "status The live-caption service returned HTTP 401: Invalid API key");
    // A failed window does not count as sampled, so the next poll may cover the same audio again:
    // at 3.5 the window still starts at 0.
    EXPECT_DOUBLE_EQ(engine->lastSampleEnd(), 0);
    advance(2.0);
    reply(FakeTranscriber::failure(
        std::make_exception_ptr(LiveCaptionServiceError::responseTooLarge(1024 * 1024))));
    EXPECT_EQ(delegate->events.back(), "status The live-caption service returned too much data.");
    advance(2.0);
    EXPECT_EQ(transcriber->requests.size(), 3u);
    // Three clips were written. The two whose requests failed are deleted, and the third belongs
    // to the request still in flight.
    EXPECT_EQ(capture->leftoverFiles(), 1u);
}

TEST_F(CaptionEngineTest, TooMuchAudioIsRefusedBeforeTheService) {
    // One byte less than the 128044 bytes of the fake window, so the refusal is tested right at
    // the limit.
    transcriber->capabilitiesValue.maximumAudioBytes = 128043;
    start();
    EXPECT_TRUE(transcriber->requests.empty());
    EXPECT_EQ(delegate->events.back(), "status The captured caption audio window is too large.");
    EXPECT_EQ(capture->leftoverFiles(), 0u);
}

TEST_F(CaptionEngineTest, SilentEmptyWindowsSayTheAudioCannotBeRead) {
    capture->pinnedInstalled = true;
    capture->levels = LiveCaptionPCMBuffer::Levels{0.00005f, 0.0f, 4};
    // With an answer function set, the fake replies by itself and the test needs no reply calls.
    transcriber->answer = [](const auto&) { return FakeTranscriber::text(""); };
    start();
    EXPECT_EQ(delegate->events.back(), "status Listening for speech; no caption text yet.");
    // One silent window with no text is not enough for the audio message; it appears with the
    // second. Empty windows leave lastSampleEnd at 0, so this poll is not held back by an overlap.
    advance(2.0);
    EXPECT_THAT(eventsSince(delegate->events.size() - 2),
                ElementsAre("status Could not read this video’s audio track for live captions.",
                            "status Listening for speech; no caption text yet."));
    EXPECT_DOUBLE_EQ(engine->lastSampleEnd(), 0);
}

TEST_F(CaptionEngineTest, AQuietButNotSilentWindowIsJustNoSpeech) {
    capture->pinnedInstalled = true;
    // Twice the level of the silent test above and already enough to count as sound, so two empty
    // windows in a row do not bring up the audio message.
    capture->levels = LiveCaptionPCMBuffer::Levels{0.0001f, 0.0f, 4};
    transcriber->answer = [](const auto&) { return FakeTranscriber::text(""); };
    start();
    advance(2.0);
    EXPECT_THAT(delegate->events,
                Not(Contains("status Could not read this video’s audio track for live captions.")));
}

TEST_F(CaptionEngineTest, ANonFinalTranscriptIsNotShown) {
    transcriber->answer = [](const auto&) { return FakeTranscriber::text("partial", false); };
    start();
    EXPECT_EQ(delegate->events.back(), "status Waiting for final caption text…");
    EXPECT_TRUE(engine->cues().empty());
}

TEST_F(CaptionEngineTest, NoAudioWindowSaysSo) {
    // Without a size the fake hands back no file, as when nothing could be extracted.
    capture->windowBytes.reset();
    start();
    EXPECT_EQ(delegate->events.back(),
              "status Could not read this video’s audio track for live captions.");
    EXPECT_TRUE(transcriber->requests.empty());
}

TEST_F(CaptionEngineTest, StoppingDuringATranscriptionDeliversNothing) {
    start();
    const auto before = delegate->events.size();
    // Nothing is emitted by the stop or by the late answer, as the event count is taken before
    // both. The fake keeps the request pending through finish, which is what lets the answer
    // arrive afterwards.
    engine->resetSession(true);
    reply(FakeTranscriber::text("too late"));
    EXPECT_EQ(delegate->events.size(), before);
    EXPECT_FALSE(engine->isRunning());
    EXPECT_THAT(transcriber->calls, Contains("finish"));
    EXPECT_EQ(capture->leftoverFiles(), 0u);
}

TEST_F(CaptionEngineTest, RefusedMediaAndUnusableServicesStopEarly) {
    asset = platform::media::Asset::makeDescribed("https://cdn.widevine.test/a.m3u8", {});
    start();
    EXPECT_THAT(delegate->events,
                ElementsAre("status Live captions cannot use this media source."));
    EXPECT_FALSE(engine->isRunning());

    asset = platform::media::Asset::makeDescribed("file:///clips/talk.mp4", {});
    transcriber->capabilitiesValue.acceptedAudioFormats = {LiveCaptionAudioFormat::pcmS16LE};
    start();
    EXPECT_EQ(delegate->events.back(),
              "status The live-caption service does not accept WAV audio.");
    // Unlike refused media, which leaves no session running, a provider that cannot be used leaves
    // the session running but not ready.
    EXPECT_TRUE(engine->isRunning());
    EXPECT_FALSE(engine->isProviderReady());

    transcriber->capabilitiesValue.acceptedAudioFormats = {LiveCaptionAudioFormat::wav};
    transcriber->prepareError = std::make_exception_ptr(
        LiveCaptionServiceError(LiveCaptionServiceError::Kind::serviceNotConfigured));
    start();
    EXPECT_EQ(delegate->events.back(),
              "status Configure a caption service before enabling live captions.");
    EXPECT_TRUE(transcriber->requests.empty());
}

TEST_F(CaptionEngineTest, TranslationWithoutAProviderKeepsTheTextAndSaysWhy) {
    LiveCaptionPreferences::setTargetLanguageCode("ja");
    start();
    reply(FakeTranscriber::text("hello"));
    EXPECT_EQ(delegate->lastCues.at(0).text, "hello");
    EXPECT_EQ(delegate->events.back(),
              "status Configure a separate translation provider to translate live captions.");
}

TEST_F(CaptionEngineTest, AnInjectedTranslatorTranslatesUnlessTheTextIsAlreadyThere) {
    translator = std::make_shared<FakeTranslator>();
    // Replaces the engine from SetUp, which was built without a translator, so the delegate has to
    // be set again.
    engine = std::make_unique<ServiceLiveCaptionEngine>(transcriber, translator, capture);
    engine->delegate = delegate;
    LiveCaptionPreferences::setTargetLanguageCode("ja");
    start();
    reply(FakeTranscriber::text("hello"));
    EXPECT_EQ(delegate->lastCues.at(0).text, "[hello]");
    // The first window ended at 4.0. Four steps of 2 s take playback from 1.5 to 9.5, where a
    // window starts at 5.5 and clears it; at 3.5 it would still start at 0 and be skipped.
    for (int poll = 0; poll < 4; ++poll) advance(2.0);
    reply(FakeTranscriber::text("これはテスト"));
    EXPECT_EQ(delegate->lastCues.back().text, "これはテスト");
    // The list is compared whole, so it also shows that the Japanese caption was not sent and that
    // the translator was prepared once for both captions.
    EXPECT_THAT(translator->calls, ElementsAre("capabilities", "prepare", "translate hello"));
}

// With the translation service on this machine: a caption the recogniser
// finds already in the target language is shown as heard and never sent;
// one in another language is sent, and its translation shown.
TEST_F(CaptionEngineTest, OnlyCaptionsInAnotherLanguageReachTheTranslationService) {
    testing::LoopbackCaptionService service;
    service.setHandler([](const auto&) {
        testing::LoopbackCaptionService::Reply reply;
        reply.body = R"({"choices":[{"message":{"content":"早上好，你今天好吗？"}}]})";
        return reply;
    });
    engine = std::make_unique<ServiceLiveCaptionEngine>(
        transcriber,
        std::make_shared<OpenAICompatibleCaptionTranslator>(
            OpenAICompatibleCaptionConfiguration(*URL::parse(service.baseURL()), "chat-model")),
        capture);
    engine->delegate = delegate;
    LiveCaptionPreferences::setTargetLanguageCode("zh-Hans");
    const auto translations = [&] {
        std::vector<std::string> texts;
        for (const auto& request : service.requests()) {
            // Counts chat requests only, so a request to another path cannot upset the expected
            // list.
            if (request.path != "/v1/chat/completions") continue;
            texts.push_back(nlohmann::json::parse(request.body)["messages"][1]["content"]);
        }
        return texts;
    };
    start();
    reply(FakeTranscriber::text("我们今天去公园散步吧"));
    ASSERT_FALSE(delegate->lastCues.empty());
    EXPECT_EQ(delegate->lastCues.back().text, "我们今天去公园散步吧");
    EXPECT_THAT(translations(), IsEmpty());

    for (int poll = 0; poll < 4; ++poll) advance(2.0);
    reply(FakeTranscriber::text("Good morning, how are you today?"));
    // The translation comes back over HTTP, so an idle main queue does not mean it has arrived.
    // This waits for the cue itself, up to 30 seconds.
    ASSERT_TRUE(RunLoop::runUntil(
        [&] {
            return !delegate->lastCues.empty() &&
                   delegate->lastCues.back().text == "早上好，你今天好吗？";
        },
        std::chrono::seconds(30)));
    EXPECT_THAT(translations(), ElementsAre("Good morning, how are you today?"));
}

TEST_F(CaptionEngineTest, WithAPlayerItemTheTapIsInstalledAndPollingWaitsForIt) {
    const auto item = platform::media::PlayerItem::make(asset);
    // Starts the engine directly because the start helper passes no player item, and the tap is
    // installed on the item.
    engine->start(asset, item, [this] { return playback; });
    RunLoop::runUntilIdle();
    EXPECT_EQ(capture->installs, 1);
    EXPECT_THAT(delegate->events, Contains("status Preparing playback audio for live captions…"));
    EXPECT_TRUE(transcriber->requests.empty());
}

}  // namespace
}  // namespace mirl
