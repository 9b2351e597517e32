#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mirl {

// Guesses whether a caption is already in the target language, so no
// translation is asked for it.
class LiveCaptionLanguageDetector {
  public:
    // By script for Japanese, Korean and Arabic, else by the language
    // recogniser's dominant language (Compact Language Detector 2).
    static bool isLikelyAlreadyTargetLanguage(const std::string& text,
                                              const std::string& targetLanguageCode);
    // The recogniser's dominant language of the text ("en", "zh-Hans",
    // "zh-Hant", …), none when it cannot tell.
    static std::optional<std::string> dominantLanguage(const std::string& text);
    // "pt_BR" → "pt", "zh-TW" → "zh-Hant", "zh-SG" → "zh-Hans".
    static std::string normalizedLanguageCode(const std::string& code);
    static bool containsScalar(const std::string& text,
                               const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges);
};

}  // namespace mirl
