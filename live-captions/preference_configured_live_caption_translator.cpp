/*
 * Passes translation calls on to clients built from the stored settings, one for each prepared
 * session. prepare puts the client into providers_, and translate, cancel and finish reach it
 * there by session ID, so prepare has to come first. capabilities works without a session on a
 * client of its own. Errors from building a client reach the caller through done.
 */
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
    // Both settings are required: an address with an empty model fails just like a missing
    // address, because the model's name goes into every chat request.
    if (address.empty() || model.empty()) throw LiveCaptionServiceError(Kind::serviceNotConfigured);
    return std::make_shared<OpenAICompatibleCaptionTranslator>(
        LiveCaptionServiceFactory::configuration(address, model));
}

void PreferenceConfiguredLiveCaptionTranslator::capabilities(
    LiveCaptionCompletion<LiveCaptionTranslationCapabilities> done) {
    // The client checks its address and accepts every target.
    std::shared_ptr<OpenAICompatibleCaptionTranslator> client;
    try {
        client = makeProvider();
    } catch (...) {
        return live_caption_async::fail<LiveCaptionTranslationCapabilities>(
            std::move(done), std::current_exception());
    }
    // The client's own capabilities code uses its this pointer, and no table holds this client.
    // The callback therefore keeps a shared pointer to it, so that it still exists when the answer
    // is made.
    client->capabilities(
        [client, done = std::move(done)](auto outcome) { done(std::move(outcome)); });
}

void PreferenceConfiguredLiveCaptionTranslator::prepare(
    const LiveCaptionProviderSession& session, LiveCaptionCompletion<std::monostate> done) {
    std::shared_ptr<OpenAICompatibleCaptionTranslator> client;
    try {
        // If this throws, the table has not been touched and no new client is stored for the
        // session.
        client = makeProvider();
    } catch (...) {
        return live_caption_async::fail<std::monostate>(std::move(done), std::current_exception());
    }
    providers_.prepare(session, std::move(client), std::move(done));
}

void PreferenceConfiguredLiveCaptionTranslator::translate(
    const LiveCaptionTranslationRequest& request, LiveCaptionCompletion<std::string> done) {
    // Two lookups have to succeed: this one finds the session's client, and the client then looks
    // for the same ID in its own session table. Either one answers sessionNotPrepared when it
    // finds nothing.
    if (const auto client = providers_.find(request.sessionID)) {
        return client->translate(request, std::move(done));
    }
    live_caption_async::fail<std::string>(
        std::move(done),
        std::make_exception_ptr(LiveCaptionServiceError(Kind::sessionNotPrepared)));
}

void PreferenceConfiguredLiveCaptionTranslator::cancel(const std::string& sessionID,
                                                       LiveCaptionDone done) {
    // done is handed over with the call, so it must not be called here as well.
    providers_.cancel(sessionID, std::move(done));
}

void PreferenceConfiguredLiveCaptionTranslator::finish(const std::string& sessionID,
                                                       LiveCaptionDone done) {
    providers_.finish(sessionID, std::move(done));
}

}  // namespace mirl
