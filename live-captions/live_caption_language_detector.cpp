#include "live-captions/live_caption_language_detector.h"

// The recogniser's header uses FILE without including its declaration.
#include <cstdio>
// clang-format off
#include <cld2/public/compact_lang_det.h>
// clang-format on
#include <map>

#include "foundation/string_extensions.h"
#include "live-captions/live_caption_text.h"

namespace mirl {

namespace {

using Ranges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

const std::map<std::string, Ranges>& scriptTable() {
    static const std::map<std::string, Ranges> table{
        {"ja", {{0x3040, 0x309F}, {0x30A0, 0x30FF}, {0x31F0, 0x31FF}}},
        {"ko", {{0x1100, 0x11FF}, {0x3130, 0x318F}, {0xAC00, 0xD7AF}}},
        {"ar", {{0x0600, 0x06FF}, {0x0750, 0x077F}, {0x08A0, 0x08FF}}},
    };
    return table;
}

std::vector<std::uint32_t> scalars(const std::string& text) {
    std::vector<std::uint32_t> result;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80         ? 1
                                   : (lead >> 5) == 6  ? 2
                                   : (lead >> 4) == 14 ? 3
                                   : (lead >> 3) == 30 ? 4
                                                       : 1;
        std::uint32_t value = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
            value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        result.push_back(value);
        i += length;
    }
    return result;
}

}  // namespace

std::optional<std::string> LiveCaptionLanguageDetector::dominantLanguage(const std::string& text) {
    // Text that is not UTF-8 throughout is not guessed at: the recogniser
    // reads only valid UTF-8.
    if (text.empty() || !isValidUTF8(text)) return std::nullopt;
    bool reliable = false;
    const CLD2::Language language = CLD2::DetectLanguage(text.data(), static_cast<int>(text.size()),
                                                         /*is_plain_text=*/true, &reliable);
    // Short of text it answers English without trusting it ("привет" is
    // English then): that is no dominant language, or a Russian caption
    // would never be translated into English.
    if (language == CLD2::UNKNOWN_LANGUAGE || !reliable) return std::nullopt;
    // The recogniser names simplified Chinese by the bare "zh"; the
    // script is what a caption in the target language is matched on.
    if (language == CLD2::CHINESE) return "zh-Hans";
    const char* code = CLD2::LanguageCode(language);
    if (!code || !*code) return std::nullopt;
    return std::string(code);
}

bool LiveCaptionLanguageDetector::isLikelyAlreadyTargetLanguage(
    const std::string& text, const std::string& targetLanguageCode) {
    const auto trimmed = live_caption_text::trimmed(text);
    if (trimmed.empty()) return true;
    const auto target = normalizedLanguageCode(targetLanguageCode);
    if (const auto row = scriptTable().find(target); row != scriptTable().end()) {
        if (containsScalar(trimmed, row->second)) return true;
    }
    const auto dominant = dominantLanguage(trimmed);
    if (!dominant) return false;
    const auto found = normalizedLanguageCode(*dominant);
    if (target == "zh") return found == "zh" || found.starts_with("zh-");
    return found == target;
}

std::string LiveCaptionLanguageDetector::normalizedLanguageCode(const std::string& code) {
    std::string text = code;
    for (auto& c : text) {
        if (c == '_') c = '-';
    }
    text = lowercased(text);
    if (text == "zh") return "zh";
    if (text.starts_with("zh-hans") || text == "zh-cn" || text == "zh-sg") return "zh-Hans";
    if (text.starts_with("zh-hant") || text == "zh-tw" || text == "zh-hk" || text == "zh-mo") {
        return "zh-Hant";
    }
    if (text.starts_with("zh-")) return "zh";
    std::size_t start = 0;
    while (start < text.size() && text[start] == '-') ++start;
    if (start == text.size()) return text;
    return text.substr(start, text.find('-', start) - start);
}

bool LiveCaptionLanguageDetector::containsScalar(const std::string& text, const Ranges& ranges) {
    for (const auto scalar : scalars(text)) {
        for (const auto& [low, high] : ranges) {
            if (scalar >= low && scalar <= high) return true;
        }
    }
    return false;
}

}  // namespace mirl
