#pragma once

#include "live-captions/live_caption_provider.h"
#include "live-captions/live_caption_service_transport.h"
#include "live-captions/live_caption_session_table.h"
#include "live-captions/open_ai_compatible_caption_configuration.h"

namespace mirl {

// Translates caption texts with a two-message chat completion at the
// service's v1/chat/completions. Transfers run on background workers;
// answers come on the main queue.
class OpenAICompatibleCaptionTranslator final : public LiveCaptionTranslating {
  public:
    explicit OpenAICompatibleCaptionTranslator(OpenAICompatibleCaptionConfiguration configuration);

    void capabilities(LiveCaptionCompletion<LiveCaptionTranslationCapabilities> done) override;
    void prepare(const LiveCaptionProviderSession& session,
                 LiveCaptionCompletion<std::monostate> done) override;
    void translate(const LiveCaptionTranslationRequest& request,
                   LiveCaptionCompletion<std::string> done) override;
    void cancel(const std::string& sessionID, LiveCaptionDone done) override;
    void finish(const std::string& sessionID, LiveCaptionDone done) override;

    static LiveCaptionHTTPRequest makeTranslationRequest(
        const OpenAICompatibleCaptionConfiguration& configuration,
        const LiveCaptionTranslationRequest& request);
    // The first choice's content, trimmed; throws malformedResponse.
    static std::string decodeTranslation(const std::string& body);

  private:
    OpenAICompatibleCaptionConfiguration configuration_;
    LiveCaptionSessionTable sessions_;
};

}  // namespace mirl
