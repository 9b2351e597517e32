#include "live-captions/preference_configured_live_caption_translator.h"

#include "live-captions/live_caption_async.h"
#include "live-captions/live_caption_preferences.h"
#include "live-captions/live_caption_service_error.h"
#include "live-captions/live_caption_service_factory.h"

namespace mirl {

using Kind = LiveCaptionServiceError::Kind;

std::shared_ptr<OpenAICompatibleCaptionTranslator>
PreferenceConfiguredLiveCaptionTranslator::makeProvider() {
    const auto address = LiveCaptionPreferences::translationServiceBaseURLString();
    const auto model = LiveCaptionPreferences::translationModel();
    if (address.empty() || model.empty()) throw LiveCaptionServiceError(Kind::serviceNotConfigured);
    return std::make_shared<OpenAICompatibleCaptionTranslator>(
        LiveCaptionServiceFactory::configuration(address, model));
}

std::shared_ptr<OpenAICompatibleCaptionTranslator>
PreferenceConfiguredLiveCaptionTranslator::provider(const std::string& id) {
    std::lock_guard lock(mutex_);
    const auto found = providers_.find(id);
    return found == providers_.end() ? nullptr : found->second;
}

void PreferenceConfiguredLiveCaptionTranslator::capabilities(
    LiveCaptionCompletion<LiveCaptionTranslationCapabilities> done) {
    std::shared_ptr<OpenAICompatibleCaptionTranslator> client;
    try {
        client = makeProvider();
    } catch (...) {
        live_caption_async::fail<LiveCaptionTranslationCapabilities>(std::move(done),
                                                                     std::current_exception());
        return;
    }
    // The client lives until it has answered.
    client->capabilities(
        [client, done = std::move(done)](auto outcome) { done(std::move(outcome)); });
}

void PreferenceConfiguredLiveCaptionTranslator::prepare(
    const LiveCaptionProviderSession& session, LiveCaptionCompletion<std::monostate> done) {
    std::shared_ptr<OpenAICompatibleCaptionTranslator> client;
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

void PreferenceConfiguredLiveCaptionTranslator::translate(
    const LiveCaptionTranslationRequest& request, LiveCaptionCompletion<std::string> done) {
    const auto client = provider(request.sessionID);
    if (!client) {
        live_caption_async::fail<std::string>(
            std::move(done),
            std::make_exception_ptr(LiveCaptionServiceError(Kind::sessionNotPrepared)));
        return;
    }
    client->translate(request, std::move(done));
}

void PreferenceConfiguredLiveCaptionTranslator::cancel(const std::string& sessionID,
                                                       LiveCaptionDone done) {
    if (const auto client = provider(sessionID)) {
        client->cancel(sessionID, std::move(done));
        return;
    }
    live_caption_async::finished(std::move(done));
}

void PreferenceConfiguredLiveCaptionTranslator::finish(const std::string& sessionID,
                                                       LiveCaptionDone done) {
    std::shared_ptr<OpenAICompatibleCaptionTranslator> client;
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
