#pragma once

#include <memory>
#include <string>

#include "live-captions/live_caption_client_table.h"
#include "live-captions/live_caption_provider.h"
#include "live-captions/open_ai_compatible_caption_translator.h"

namespace mirl {

// The translation provider of a session that translates: builds a client from the settings
// whenever a session is prepared and keeps it for that session, so changed
// settings reach the next session, never a running one.
class PreferenceConfiguredLiveCaptionTranslator final : public LiveCaptionTranslating {
  public:
    void capabilities(LiveCaptionCompletion<LiveCaptionTranslationCapabilities> done) override;
    void prepare(const LiveCaptionProviderSession& session,
                 LiveCaptionCompletion<std::monostate> done) override;
    void translate(const LiveCaptionTranslationRequest& request,
                   LiveCaptionCompletion<std::string> done) override;
    void cancel(const std::string& sessionID, LiveCaptionDone done) override;
    void finish(const std::string& sessionID, LiveCaptionDone done) override;

    // Throws serviceNotConfigured, invalidBaseURL or the endpoint rule's
    // error.
    static std::shared_ptr<OpenAICompatibleCaptionTranslator> makeProvider();

  private:
    LiveCaptionClientTable<OpenAICompatibleCaptionTranslator> providers_;
};

}  // namespace mirl
