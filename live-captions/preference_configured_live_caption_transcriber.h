#pragma once

#include <memory>
#include <string>

#include "live-captions/live_caption_client_table.h"
#include "live-captions/live_caption_provider.h"
#include "live-captions/open_ai_compatible_caption_transcriber.h"

namespace mirl {

// The default transcription provider: builds a client from the settings
// whenever a session is prepared and keeps it for that session, so changed
// settings reach the next session, never a running one.
class PreferenceConfiguredLiveCaptionTranscriber final : public LiveCaptionTranscribing {
  public:
    void capabilities(LiveCaptionCompletion<LiveCaptionProviderCapabilities> done) override;
    void prepare(const LiveCaptionProviderSession& session,
                 LiveCaptionCompletion<std::monostate> done) override;
    void transcribe(const LiveCaptionAudioRequest& request,
                    LiveCaptionCompletion<LiveCaptionTranscription> done) override;
    void cancel(const std::string& sessionID, LiveCaptionDone done) override;
    void finish(const std::string& sessionID, LiveCaptionDone done) override;

    // Throws serviceNotConfigured, invalidBaseURL or the endpoint rule's
    // error.
    static std::shared_ptr<OpenAICompatibleCaptionTranscriber> makeProvider();

  private:
    LiveCaptionClientTable<OpenAICompatibleCaptionTranscriber> providers_;
};

}  // namespace mirl
