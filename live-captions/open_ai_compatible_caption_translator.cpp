/*
 * Turns a caption text into a chat completion request, sends it and reduces the reply to one
 * trimmed string. A session has to be prepared before translate can find its network session in
 * sessions_. The request is built on the caller's thread, while the exchange and the decoding run
 * in a background task. Failures are thrown as LiveCaptionServiceError where the code detects them
 * itself, and translate hands those raised before the task starts to done instead of letting them
 * reach its caller.
 */
#include "live-captions/open_ai_compatible_caption_translator.h"

#include <nlohmann/json.hpp>

#include "live-captions/live_caption_async.h"
#include "live-captions/live_caption_endpoint_policy.h"
#include "live-captions/live_caption_service_error.h"
#include "live-captions/live_caption_text.h"
#include "platform/dispatch/background_tasks.h"

namespace mirl {

namespace {

using Kind = LiveCaptionServiceError::Kind;

// With source en and target ja this gives "Translate caption text from en to ja. Return only the
// translation."; without a source the "from" part is left out. The closing sentence matters
// because decodeTranslation passes on the whole content apart from trimming, so a remark by the
// model would end up in the caption.
std::string instruction(const LiveCaptionTranslationRequest& request) {
    std::string text = "Translate caption text";
    if (request.sourceLanguageCode) text += " from " + *request.sourceLanguageCode;
    return text + " to " + request.targetLanguageCode + ". Return only the translation.";
}

// Every choice must have the reply's shape, not only the first.
std::string firstContent(const nlohmann::json& payload) {
    // A bare array, number or string is valid JSON too, so having parsed does not yet mean there
    // is an object to search.
    if (!payload.is_object()) throw LiveCaptionServiceError(Kind::malformedResponse);
    const auto choices = payload.find("choices");
    // An empty list has to be refused here: the loop would pass it without a single check, and
    // front() must not be called on an empty array.
    if (choices == payload.end() || !choices->is_array() || choices->empty()) {
        throw LiveCaptionServiceError(Kind::malformedResponse);
    }
    for (const auto& choice : *choices) {
        // An entry that is no object gets its own end() here, and the test below refuses it before
        // message is dereferenced.
        const auto message = choice.is_object() ? choice.find("message") : choice.end();
        if (!choice.is_object() || message == choice.end() || !message->is_object()) {
            throw LiveCaptionServiceError(Kind::malformedResponse);
        }
        const auto content = message->find("content");
        // A null content is refused as well. Otherwise get<std::string> would throw the JSON
        // library's type error instead of a LiveCaptionServiceError.
        if (content == message->end() || !content->is_string()) {
            throw LiveCaptionServiceError(Kind::malformedResponse);
        }
    }
    // The loop has checked this entry, so neither at() nor get can throw over a missing key or a
    // wrong type.
    return choices->front().at("message").at("content").get<std::string>();
}

}  // namespace

OpenAICompatibleCaptionTranslator::OpenAICompatibleCaptionTranslator(
    OpenAICompatibleCaptionConfiguration configuration)
    : configuration_(std::move(configuration)) {}

void OpenAICompatibleCaptionTranslator::capabilities(
    LiveCaptionCompletion<LiveCaptionTranslationCapabilities> done) {
    live_caption_async::answer<LiveCaptionTranslationCapabilities>(std::move(done), [this] {
        LiveCaptionEndpointPolicy::validate(configuration_.baseURL);
        return LiveCaptionTranslationCapabilities{};
    });
}

void OpenAICompatibleCaptionTranslator::prepare(const LiveCaptionProviderSession& session,
                                                LiveCaptionCompletion<std::monostate> done) {
    live_caption_async::answer<std::monostate>(std::move(done), [this, &session] {
        // The address is checked before the session is entered. If it is refused, the table stays
        // as it was, and a later translate for a new session answers sessionNotPrepared.
        LiveCaptionEndpointPolicy::validate(configuration_.baseURL);
        sessions_.prepare(session.id);
        return std::monostate{};
    });
}

void OpenAICompatibleCaptionTranslator::translate(const LiveCaptionTranslationRequest& request,
                                                  LiveCaptionCompletion<std::string> done) {
    std::shared_ptr<LiveCaptionNetworkSession> session;
    LiveCaptionHTTPRequest http;
    try {
        // The lookup comes before the request is built, so an unprepared session is reported as
        // such even when building would fail too.
        session = sessions_.find(request.sessionID);
        if (!session) throw LiveCaptionServiceError(Kind::sessionNotPrepared);
        http = makeTranslationRequest(configuration_, request);
    } catch (...) {
        // This also takes exceptions that are not service errors, such as the one the JSON library
        // throws when the text is not valid UTF-8.
        live_caption_async::fail<std::string>(std::move(done), std::current_exception());
        return;
    }
    // The limit is copied so that the task needs nothing from this object. The task holds the
    // request, the limit and a shared pointer to the network session, so it can go on after finish
    // has been called or the translator is gone.
    const auto limit = configuration_.maximumResponseBytes;
    platform::dispatch::BackgroundTasks::run(
        [http = std::move(http), session, limit] {
            const auto response = LiveCaptionServiceTransport::exchange(http, *session, limit);
            return decodeTranslation(response.body);
        },
        std::move(done));
}

void OpenAICompatibleCaptionTranslator::cancel(const std::string& sessionID, LiveCaptionDone done) {
    sessions_.cancel(sessionID);
    live_caption_async::finished(std::move(done));
}

void OpenAICompatibleCaptionTranslator::finish(const std::string& sessionID, LiveCaptionDone done) {
    sessions_.finish(sessionID);
    live_caption_async::finished(std::move(done));
}

LiveCaptionHTTPRequest OpenAICompatibleCaptionTranslator::makeTranslationRequest(
    const OpenAICompatibleCaptionConfiguration& configuration,
    const LiveCaptionTranslationRequest& request) {
    LiveCaptionHTTPRequest http;
    http.url = url(LiveCaptionOpenAIEndpoint::chatCompletions, configuration.baseURL);
    // The full address is checked after the endpoint path has been added, and before the caption
    // text or the key goes into the request. The return value is not used; a refusal has to arrive
    // as an exception.
    LiveCaptionEndpointPolicy::validated(http.url);
    // The JSON library reads a brace list of pairs that start with a string as an object, which
    // makes each message an object, while json::array keeps the outer list a list. The caption
    // stays apart from the instruction in a message of its own. Temperature 0 asks for the least
    // random answer.
    const nlohmann::json body{
        {"model", configuration.model},
        {"messages", nlohmann::json::array({{{"role", "system"}, {"content", instruction(request)}},
                                            {{"role", "user"}, {"content", request.text}}})},
        {"temperature", 0},
        {"user", request.sessionID},
    };
    http.body = body.dump();
    http.timeout = configuration.timeout();
    LiveCaptionHTTPPrivacy::apply(http);
    http.setHeader("Content-Type", "application/json");
    http.setHeader("Accept", "application/json");
    LiveCaptionServiceTransport::applyMetadataHeaders(http, request.sessionID, request.sequence,
                                                      request.mediaStartMilliseconds);
    // An empty key has to leave the Authorization header out; the key "key" gives "Bearer key".
    LiveCaptionServiceTransport::applyAuthorization(http, configuration.apiKey);
    return http;
}

std::string OpenAICompatibleCaptionTranslator::decodeTranslation(const std::string& body) {
    // With exceptions turned off the parser returns a discarded value for bad input, so text that
    // is not JSON ends in the same malformedResponse as a wrong shape.
    const auto json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded()) throw LiveCaptionServiceError(Kind::malformedResponse);
    const auto text = live_caption_text::trimmed(firstContent(json));
    // Content of blanks only is empty after trimming and counts as a failure, so a successful
    // result is never an empty string.
    if (text.empty()) throw LiveCaptionServiceError(Kind::malformedResponse);
    return text;
}

}  // namespace mirl
