/*
 * Creates the default transcriber and translator and turns a stored address and model into a
 * client configuration. The transcriber is created unconditionally, while the translator depends
 * on the target language and the saved preferences.
 */
#include "live-captions/live_caption_service_factory.h"

#include "foundation/string_extensions.h"
#include "live-captions/live_caption_preferences.h"
#include "live-captions/live_caption_service_error.h"
#include "live-captions/live_caption_text.h"
#include "live-captions/preference_configured_live_caption_transcriber.h"
#include "live-captions/preference_configured_live_caption_translator.h"

namespace mirl {

std::shared_ptr<LiveCaptionTranscribing> LiveCaptionServiceFactory::makeDefaultTranscriber() {
    return std::make_shared<PreferenceConfiguredLiveCaptionTranscriber>();
}

std::shared_ptr<LiveCaptionTranslating> LiveCaptionServiceFactory::makeDefaultTranslator(
    const std::string& targetLanguageCode) {
    // Trimming and lower-casing make " Off " match "off". An empty target matches neither word and
    // goes on to the preference checks. The target only decides whether a translator exists; it is
    // not handed to the one created.
    const auto target = lowercased(live_caption_text::trimmed(targetLanguageCode));
    if (target == "off" || target == "none") return nullptr;
    if (LiveCaptionPreferences::translationServiceBaseURLString().empty()) return nullptr;
    if (LiveCaptionPreferences::translationModel().empty()) return nullptr;
    return std::make_shared<PreferenceConfiguredLiveCaptionTranslator>();
}

OpenAICompatibleCaptionConfiguration LiveCaptionServiceFactory::configuration(
    const std::string& address, const std::string& model) {
    const auto url = URL::parse(address);
    // The error keeps the address as it was given, and the check must come before the dereference
    // below.
    if (!url) throw LiveCaptionServiceError::invalidBaseURL(address);
    return OpenAICompatibleCaptionConfiguration(*url, model, std::nullopt, 15.0, 4 * 1024 * 1024,
                                                1024 * 1024);
}

}  // namespace mirl
