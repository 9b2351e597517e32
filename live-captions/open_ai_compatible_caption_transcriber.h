#pragma once

#include "live-captions/live_caption_provider.h"
#include "live-captions/live_caption_service_transport.h"
#include "live-captions/live_caption_session_table.h"
#include "live-captions/open_ai_compatible_caption_configuration.h"

namespace mirl {

// Transcribes audio windows by uploading each as a multipart form to the
// service's v1/audio/transcriptions and reading its verbose JSON reply.
// Transfers run on background workers; answers come on the main queue.
class OpenAICompatibleCaptionTranscriber final : public LiveCaptionTranscribing {
  public:
    explicit OpenAICompatibleCaptionTranscriber(OpenAICompatibleCaptionConfiguration configuration);

    void capabilities(LiveCaptionCompletion<LiveCaptionProviderCapabilities> done) override;
    void prepare(const LiveCaptionProviderSession& session,
                 LiveCaptionCompletion<std::monostate> done) override;
    void transcribe(const LiveCaptionAudioRequest& request,
                    LiveCaptionCompletion<LiveCaptionTranscription> done) override;
    void cancel(const std::string& sessionID, LiveCaptionDone done) override;
    void finish(const std::string& sessionID, LiveCaptionDone done) override;

    // The request as sent, with a new boundary each time.
    static LiveCaptionHTTPRequest makeTranscriptionRequest(
        const OpenAICompatibleCaptionConfiguration& configuration,
        const LiveCaptionAudioRequest& request);
    // The audio's length plus one second, never below one.
    static double maximumSegmentSeconds(const LiveCaptionAudioRequest& request);
    static LiveCaptionTranscription decodeTranscription(const LiveCaptionHTTPResponse& response,
                                                        double maximumSegmentSeconds);

  private:
    OpenAICompatibleCaptionConfiguration configuration_;
    LiveCaptionSessionTable sessions_;
};

}  // namespace mirl
