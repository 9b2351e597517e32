#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mirl {

// Guesses whether a caption is already in the target language, so no
// translation is asked for it.
class LiveCaptionLanguageDetector {
  public:
    // By script for Japanese, Korean and Arabic. No statistical language
    // recogniser is available here, so any other text counts as not yet
    // translated.
    static bool isLikelyAlreadyTargetLanguage(const std::string& text,
                                              const std::string& targetLanguageCode);
    // "pt_BR" → "pt", "zh-TW" → "zh-Hant", "zh-SG" → "zh-Hans".
    static std::string normalizedLanguageCode(const std::string& code);
    static bool containsScalar(const std::string& text,
                               const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges);
};

}  // namespace mirl
