#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "live-captions/live_caption_provider.h"
#include "live-captions/live_caption_segment.h"

namespace mirl {

// The translation step of one caption: keep it, translate it, or say why it
// could not be translated.
class LiveCaptionTranslator {
  public:
    struct Result {
        enum class Kind { unchanged, translated, unavailable };
        Kind kind = Kind::unchanged;
        std::string text;
        // For unavailable: a message for the user.
        std::string reason;
    };

    // Never fails: every failure is unavailable. `done` runs on the main
    // queue (at once when no provider is asked).
    static void translationResult(const std::string& text, const std::string& targetLanguageCode,
                                  std::shared_ptr<LiveCaptionTranslating> provider,
                                  const std::string& sessionID, std::int64_t sequence,
                                  std::int64_t mediaStartMilliseconds,
                                  const std::optional<std::string>& detectedSourceLanguageCode,
                                  std::function<void(Result)> done);

    // One caption: translated as wanted, placed at the media time
    // `displayStartAfterTranslation` gives once the translation is back.
    static void buildCaptionSegment(const std::string& transcript, double displayDuration,
                                    const std::string& targetLanguageCode,
                                    std::shared_ptr<LiveCaptionTranslating> provider,
                                    const std::string& sessionID, std::int64_t sequence,
                                    std::int64_t mediaStartMilliseconds,
                                    const std::optional<std::string>& detectedSourceLanguageCode,
                                    std::function<double()> displayStartAfterTranslation,
                                    std::function<void(LiveCaptionSegment)> done);
};

}  // namespace mirl
