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
    if (address.empty()) throw LiveCaptionServiceError(Kind::serviceNotConfigured);
    return std::make_shared<OpenAICompatibleCaptionTranscriber>(
        LiveCaptionServiceFactory::configuration(address,
                                                 LiveCaptionPreferences::transcriptionModel()));
}

std::shared_ptr<OpenAICompatibleCaptionTranscriber>
PreferenceConfiguredLiveCaptionTranscriber::provider(const std::string& id) {
    std::lock_guard lock(mutex_);
    const auto found = providers_.find(id);
    return found == providers_.end() ? nullptr : found->second;
}

void PreferenceConfiguredLiveCaptionTranscriber::capabilities(
    LiveCaptionCompletion<LiveCaptionProviderCapabilities> done) {
    std::shared_ptr<OpenAICompatibleCaptionTranscriber> client;
    try {
        client = makeProvider();
    } catch (...) {
        live_caption_async::fail<LiveCaptionProviderCapabilities>(std::move(done),
                                                                  std::current_exception());
        return;
    }
    // The client lives until it has answered.
    client->capabilities(
        [client, done = std::move(done)](auto outcome) { done(std::move(outcome)); });
}

void PreferenceConfiguredLiveCaptionTranscriber::prepare(
    const LiveCaptionProviderSession& session, LiveCaptionCompletion<std::monostate> done) {
    std::shared_ptr<OpenAICompatibleCaptionTranscriber> client;
    try {
        client = makeProvider();
    } catch (...) {
        live_caption_async::fail<std::monostate>(std::move(done), std::current_exception());
        return;
    }
    {
        std::lock_guard lock(mutex_);
        providers_[session.id] = client;
    }
    client->prepare(session, [this, client, id = session.id, done = std::move(done)](
                                 platform::dispatch::Outcome<std::monostate> outcome) {
        if (!outcome.succeeded()) {
            std::lock_guard lock(mutex_);
            if (const auto found = providers_.find(id);
                found != providers_.end() && found->second == client) {
                providers_.erase(found);
            }
        }
        done(std::move(outcome));
    });
}

void PreferenceConfiguredLiveCaptionTranscriber::transcribe(
    const LiveCaptionAudioRequest& request, LiveCaptionCompletion<LiveCaptionTranscription> done) {
    const auto client = provider(request.sessionID);
    if (!client) {
        live_caption_async::fail<LiveCaptionTranscription>(
            std::move(done),
            std::make_exception_ptr(LiveCaptionServiceError(Kind::sessionNotPrepared)));
        return;
    }
    client->transcribe(request, std::move(done));
}

void PreferenceConfiguredLiveCaptionTranscriber::cancel(const std::string& sessionID,
                                                        LiveCaptionDone done) {
    if (const auto client = provider(sessionID)) {
        client->cancel(sessionID, std::move(done));
        return;
    }
    live_caption_async::finished(std::move(done));
}

void PreferenceConfiguredLiveCaptionTranscriber::finish(const std::string& sessionID,
                                                        LiveCaptionDone done) {
    std::shared_ptr<OpenAICompatibleCaptionTranscriber> client;
    {
        std::lock_guard lock(mutex_);
        if (const auto found = providers_.find(sessionID); found != providers_.end()) {
            client = std::move(found->second);
            providers_.erase(found);
        }
    }
    if (client) {
        client->finish(sessionID, std::move(done));
        return;
    }
    live_caption_async::finished(std::move(done));
}

}  // namespace mirl
