// The default providers: built from the settings per session, with the
// settings' failures as service errors.
#include <gtest/gtest.h>

#include "live-captions/live_caption_preferences.h"
#include "live-captions/live_caption_service_error.h"
#include "live-captions/live_caption_service_factory.h"
#include "live-captions/preference_configured_live_caption_transcriber.h"
#include "live-captions/testing/live_caption_test_support.h"
#include "live-captions/testing/loopback_caption_service.h"
#include "preferences/preferences_test_support.h"

namespace mirl {
namespace {

using Kind = LiveCaptionServiceError::Kind;
using P = LiveCaptionPreferences;

// GoogleTest builds a new fixture for each test, so the transcriber starts without sessions every
// time. The helpers wait for the asynchronous answer and return it, which lets the tests read as
// plain sequences of calls.
class PreferenceProvidersTest : public PreferencesTest {
  protected:
    void SetUp() override {
        // This override replaces the base fixture's SetUp, so the base version has to be called by
        // hand.
        PreferencesTest::SetUp();
        platform::dispatch::MainQueue::discardPending();
    }
    // Returns nullopt when the preparation succeeded. Tests that expect success compare with
    // nullopt, and those that expect a failure look at its kind.
    std::optional<LiveCaptionServiceError> prepareFailure(const std::string& id = "s1") {
        auto outcome = testing::awaitOutcome<std::monostate>([&](auto done) {
            transcriber.prepare(LiveCaptionProviderSession(id, std::nullopt), done);
        });
        return testing::failureOf<LiveCaptionServiceError>(*outcome);
    }
    // Everything but the session ID is fixed, so differing outcomes come from the state of the
    // session and not from the audio.
    platform::dispatch::Outcome<LiveCaptionTranscription> transcribe(const std::string& id) {
        return *testing::awaitOutcome<LiveCaptionTranscription>([&](auto done) {
            transcriber.transcribe(
                LiveCaptionAudioRequest(id, 0, 0, "RIFF", LiveCaptionAudioFormat::wav, 16000, 1,
                                        std::nullopt),
                done);
        });
    }

    PreferenceConfiguredLiveCaptionTranscriber transcriber;
};

TEST_F(PreferenceProvidersTest, TheSettingsDecideWhetherASessionCanBePrepared) {
    EXPECT_EQ(prepareFailure()->kind(), Kind::serviceNotConfigured);
    // Asking for capabilities needs no session, yet it builds a client from the same settings and
    // so fails in the same way.
    auto capabilities = testing::awaitOutcome<LiveCaptionProviderCapabilities>(
        [&](auto done) { transcriber.capabilities(done); });
    EXPECT_EQ(testing::failureOf<LiveCaptionServiceError>(*capabilities)->kind(),
              Kind::serviceNotConfigured);
    // A blank address counts as none. makeProvider only tests for empty(), so the blanks must be
    // gone by the time the setting is read.
    P::setTranscriptionServiceBaseURLString("   ");
    EXPECT_EQ(prepareFailure()->kind(), Kind::serviceNotConfigured);
    P::setTranscriptionServiceBaseURLString(" not a url ");
    // The whole error is compared, not just its kind: it carries the address as trimmed, without
    // the blanks that were stored.
    EXPECT_EQ(prepareFailure(), LiveCaptionServiceError::invalidBaseURL("not a url"));
    // This address can be parsed, so the refusal comes from the endpoint rule and not from reading
    // the URL.
    P::setTranscriptionServiceBaseURLString("http://captions.example.com");
    EXPECT_EQ(prepareFailure()->kind(), Kind::insecureEndpoint);
    // None of the failed preparations of s1 may leave a client behind.
    auto unprepared = transcribe("s1");
    EXPECT_EQ(testing::failureOf<LiveCaptionServiceError>(unprepared)->kind(),
              Kind::sessionNotPrepared);
}

TEST_F(PreferenceProvidersTest, APreparedSessionKeepsItsClientUntilFinished) {
    testing::LoopbackCaptionService service;
    P::setTranscriptionServiceBaseURLString(service.baseURL());
    EXPECT_EQ(prepareFailure("one"), std::nullopt);
    // The second session is there to show that finishing the first one leaves its client alone.
    EXPECT_EQ(prepareFailure("two"), std::nullopt);
    bool cancelled = false;
    transcriber.cancel("one", [&] { cancelled = true; });
    // The callback writes to a local variable by reference, so the loop runs until it has come,
    // for at most ten seconds.
    platform::dispatch::RunLoop::runUntil([&] { return cancelled; }, std::chrono::seconds(10));
    // Cancelling does not end a session: its client stays and takes further requests. Only finish
    // below removes it.
    EXPECT_TRUE(transcribe("one").succeeded());
    bool finished = false;
    transcriber.finish("one", [&] { finished = true; });
    platform::dispatch::RunLoop::runUntil([&] { return finished; }, std::chrono::seconds(10));
    auto gone = transcribe("one");
    EXPECT_EQ(testing::failureOf<LiveCaptionServiceError>(gone)->kind(), Kind::sessionNotPrepared);
    EXPECT_TRUE(transcribe("two").succeeded());
    // The two requests are the transcription of "one" after the cancel and that of "two".
    // Preparing sent nothing, and the call after finish was refused before it reached the service.
    EXPECT_EQ(service.requests().size(), 2u);
    EXPECT_FALSE(service.requests()[0].hasHeader("Authorization"));
}

TEST_F(PreferenceProvidersTest, ATranslatorOnlyWhenTranslationIsWantedAndConfigured) {
    using F = LiveCaptionServiceFactory;
    P::setTranslationServiceBaseURLString("https://chat.example.com");
    EXPECT_EQ(F::makeDefaultTranslator(" OFF "), nullptr);
    EXPECT_EQ(F::makeDefaultTranslator("None"), nullptr);
    // An address alone is not enough: no model is set yet, and the same call gives a translator as
    // soon as there is one.
    EXPECT_EQ(F::makeDefaultTranslator("ja"), nullptr);
    P::setTranslationModel("chat-model");
    EXPECT_NE(F::makeDefaultTranslator("ja"), nullptr);
    // The model is still set here, so the missing address alone leads to null.
    P::setTranslationServiceBaseURLString("");
    EXPECT_EQ(F::makeDefaultTranslator("ja"), nullptr);
}

}  // namespace
}  // namespace mirl
