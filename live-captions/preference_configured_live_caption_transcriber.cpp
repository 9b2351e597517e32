/*
 * Passes transcription calls on to clients built from the stored settings. prepare builds a client
 * and gives it to providers_, where transcribe, cancel and finish reach it by session ID;
 * capabilities needs no session and builds a client for its one answer. Errors thrown while a
 * client is built go to done through live_caption_async::fail, so callers have one place to handle
 * them.
 */
#include "live-captions/preference_configured_live_caption_transcriber.h"

#include "live-captions/live_caption_async.h"
#include "live-captions/live_caption_preferences.h"
#include "live-captions/live_caption_service_error.h"
#include "live-captions/live_caption_service_factory.h"

namespace mirl {

using Kind = LiveCaptionServiceError::Kind;

std::shared_ptr<OpenAICompatibleCaptionTranscriber>
PreferenceConfiguredLiveCaptionTranscriber::makeProvider() {
    const auto address = LiveCaptionPreferences::transcriptionServiceBaseURLString();
    // Tested before the address is interpreted, so a missing setting is reported as
    // serviceNotConfigured and not as an invalid URL. The model is not tested here and is passed
    // on even when empty.
    if (address.empty()) throw LiveCaptionServiceError(Kind::serviceNotConfigured);
    return std::make_shared<OpenAICompatibleCaptionTranscriber>(
        LiveCaptionServiceFactory::configuration(address,
                                                 LiveCaptionPreferences::transcriptionModel()));
}

void PreferenceConfiguredLiveCaptionTranscriber::capabilities(
    LiveCaptionCompletion<LiveCaptionProviderCapabilities> done) {
    std::shared_ptr<OpenAICompatibleCaptionTranscriber> client;
    try {
        client = makeProvider();
    } catch (...) {
        return live_caption_async::fail<LiveCaptionProviderCapabilities>(std::move(done),
                                                                         std::current_exception());
    }
    // The client lives until it has answered.
    client->capabilities(
        [client, done = std::move(done)](auto outcome) { done(std::move(outcome)); });
}

void PreferenceConfiguredLiveCaptionTranscriber::prepare(
    const LiveCaptionProviderSession& session, LiveCaptionCompletion<std::monostate> done) {
    std::shared_ptr<OpenAICompatibleCaptionTranscriber> client;
    try {
        // Building comes before the table is touched, so settings that are refused leave
        // providers_ unchanged.
        client = makeProvider();
    } catch (...) {
        return live_caption_async::fail<std::monostate>(std::move(done), std::current_exception());
    }
    providers_.prepare(session, std::move(client), std::move(done));
}

void PreferenceConfiguredLiveCaptionTranscriber::transcribe(
    const LiveCaptionAudioRequest& request, LiveCaptionCompletion<LiveCaptionTranscription> done) {
    // A session that was not prepared, or is already finished, has no entry and gets the failure
    // below. The return matters: done has been moved into the client's call and must not be used
    // again.
    if (const auto client = providers_.find(request.sessionID)) {
        return client->transcribe(request, std::move(done));
    }
    live_caption_async::fail<LiveCaptionTranscription>(
        std::move(done),
        std::make_exception_ptr(LiveCaptionServiceError(Kind::sessionNotPrepared)));
}

void PreferenceConfiguredLiveCaptionTranscriber::cancel(const std::string& sessionID,
                                                        LiveCaptionDone done) {
    // The table receives done and is in charge of answering; calling it here as well would answer
    // twice. The session's client stays available after a cancel.
    providers_.cancel(sessionID, std::move(done));
}

void PreferenceConfiguredLiveCaptionTranscriber::finish(const std::string& sessionID,
                                                        LiveCaptionDone done) {
    // Once the session is finished, transcribe no longer finds a client for it and answers
    // sessionNotPrepared.
    providers_.finish(sessionID, std::move(done));
}

}  // namespace mirl
