#pragma once

#include <optional>
#include <string>

namespace mirl {

// The live-caption settings in the user defaults, with the normalisation
// every reader relies on. Any thread.
class LiveCaptionPreferences {
  public:
    // "liveCaptionsEnabled".
    static bool isEnabled();
    static void setEnabled(bool enabled);

    // Trimmed; empty when not configured.
    static std::string transcriptionServiceBaseURLString();
    static void setTranscriptionServiceBaseURLString(const std::string& value);
    // "whisper-1" when nothing is set.
    static std::string transcriptionModel();
    static void setTranscriptionModel(const std::string& value);
    static std::string translationServiceBaseURLString();
    static void setTranslationServiceBaseURLString(const std::string& value);
    // Empty means translation is not configured.
    static std::string translationModel();
    static void setTranslationModel(const std::string& value);

    // None when empty or "auto" in any case: the service detects it.
    static std::optional<std::string> sourceLanguageCode();
    static void setSourceLanguageCode(const std::optional<std::string>& code);
    // "off" when nothing is chosen; "off" and "none" mean transcription only.
    static std::string targetLanguageCode();
    // Stored as given, and marks the target as the user's own choice.
    static void setTargetLanguageCode(const std::string& code);

    static std::string storedString(const std::string& key);
    static void setStoredString(const std::string& value, const std::string& key);

  private:
    static std::optional<std::string> explicitTargetLanguageCode();
    static void migrateLanguageDefaultRuleIfNeeded();
};

}  // namespace mirl
