/*
 * Decides for one transcript whether it needs translation, asks the provider if so, and turns the
 * outcome into a caption. `translationResult` runs through its cheap exits first: blank text,
 * translation switched off, text already in the target language, no provider. Only then does it
 * build a request, and the provider's callback sorts the answer into unchanged, translated or
 * unavailable. `buildCaptionSegment` wraps that result with its display time. Log lines carry
 * character counts and codes, not the caption text.
 */
#include "live-captions/live_caption_translator.h"

#include "foundation/localization.h"
#include "live-captions/live_caption_debug.h"
#include "live-captions/live_caption_language_detector.h"
#include "live-captions/live_caption_service_error.h"
#include "live-captions/live_caption_text.h"

namespace mirl {

namespace {

using Kind = LiveCaptionTranslator::Result::Kind;
using live_caption_text::characterCount;

void debug(const std::string& message) { LiveCaptionDebug::log(message, Logger::Level::debug); }

}  // namespace

void LiveCaptionTranslator::translationResult(
    const std::string& text, const std::string& target,
    std::shared_ptr<LiveCaptionTranslating> provider, const std::string& sessionID,
    std::int64_t sequence, std::int64_t mediaStartMilliseconds,
    const std::optional<std::string>& detectedSourceLanguageCode,
    std::function<void(Result)> done) {
    const auto trimmed = live_caption_text::trimmed(text);
    // Blank text is handed back as it came, untrimmed; the later exits return trimmed text.
    if (trimmed.empty()) return done({Kind::unchanged, text, {}});
    debug("translation requested target=" + target +
          " characters=" + std::to_string(characterCount(trimmed)));
    // Tested before the provider, so that a user who wants transcription only is not told that a
    // provider is missing. The comparison is case-sensitive.
    if (target == "off" || target == "none") {
        debug("translation skipped: transcription only");
        return done({Kind::unchanged, trimmed, {}});
    }
    if (LiveCaptionLanguageDetector::isLikelyAlreadyTargetLanguage(trimmed, target)) {
        debug("translation skipped: source already matches target=" + target);
        return done({Kind::unchanged, trimmed, {}});
    }
    if (!provider) {
        return done({Kind::unavailable, trimmed,
                     Localization::string(
                         "live_caption.translation_provider_missing",
                         std::string("Configure a separate translation provider to translate "
                                     "live captions."))});
    }
    // Builds the result for a failure both in the callback and in the catch below. It holds its
    // own copy of the source text, since the callback may run after this function has returned,
    // and that text is still shown as the caption.
    const auto unavailable = [trimmed](const std::exception_ptr& error) {
        const auto info = LiveCaptionErrorInfo::of(error);
        LiveCaptionDebug::log("translation provider unavailable domain=" + info.domain +
                                  " code=" + std::to_string(info.code),
                              Logger::Level::warning);
        return Result{Kind::unavailable, trimmed, info.description};
    };
    try {
        const LiveCaptionTranslationRequest request(sessionID, sequence, mediaStartMilliseconds,
                                                    trimmed, detectedSourceLanguageCode, target);
        provider->translate(request, [trimmed, target, unavailable, done](auto outcome) {
            if (!outcome.succeeded()) return done(unavailable(outcome.error()));
            const auto translated = live_caption_text::trimmed(outcome.value());
            if (translated.empty()) return done({Kind::unchanged, trimmed, {}});
            // Both sides are trimmed, so an answer of " Hi " to "Hi" counts as unchanged.
            if (translated == trimmed) {
                debug("provider translation unchanged target=" + target);
                return done({Kind::unchanged, trimmed, {}});
            }
            debug("provider translation ok target=" + target +
                  " characters=" + std::to_string(characterCount(translated)));
            done({Kind::translated, translated, {}});
        });
    } catch (...) {
        done(unavailable(std::current_exception()));
    }
}

void LiveCaptionTranslator::buildCaptionSegment(
    const std::string& transcript, double displayDuration, const std::string& target,
    std::shared_ptr<LiveCaptionTranslating> provider, const std::string& sessionID,
    std::int64_t sequence, std::int64_t mediaStartMilliseconds,
    const std::optional<std::string>& detectedSourceLanguageCode,
    std::function<double()> displayStartAfterTranslation,
    std::function<void(LiveCaptionSegment)> done) {
    translationResult(
        transcript, target, std::move(provider), sessionID, sequence, mediaStartMilliseconds,
        detectedSourceLanguageCode,
        [displayDuration, displayStartAfterTranslation, done](Result result) {
            std::optional<std::string> status;
            // The status is set only when translation was unavailable; `result.text` then holds
            // the source text, so the caption appears along with the reason.
            if (result.kind == Kind::unavailable) status = result.reason;
            // The start is asked for here, inside the callback, so that it reflects the time the
            // translation took. Asking before the request would place a slow caption too early.
            done({displayStartAfterTranslation(), displayDuration, result.text, status});
        });
}

}  // namespace mirl
