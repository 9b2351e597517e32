#pragma once

#include <memory>
#include <string>

#include "live-captions/live_caption_provider.h"
#include "live-captions/open_ai_compatible_caption_configuration.h"

namespace mirl {

// The providers live captions use unless given others.
class LiveCaptionServiceFactory {
  public:
    static std::shared_ptr<LiveCaptionTranscribing> makeDefaultTranscriber();
    // None when the target means "no translation" or translation is not
    // configured.
    static std::shared_ptr<LiveCaptionTranslating> makeDefaultTranslator(
        const std::string& targetLanguageCode);

    // A client configuration from settings: 15 s timeouts, 4 MiB of audio,
    // 1 MiB of reply, no key. Throws invalidBaseURL for an address that is
    // no URL, and what the configuration refuses.
    static OpenAICompatibleCaptionConfiguration configuration(const std::string& address,
                                                              const std::string& model);
};

}  // namespace mirl
