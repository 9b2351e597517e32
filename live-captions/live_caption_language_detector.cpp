#include "live-captions/live_caption_language_detector.h"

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

bool LiveCaptionLanguageDetector::isLikelyAlreadyTargetLanguage(
    const std::string& text, const std::string& targetLanguageCode) {
    const auto trimmed = live_caption_text::trimmed(text);
    if (trimmed.empty()) return true;
    const auto target = normalizedLanguageCode(targetLanguageCode);
    if (const auto row = scriptTable().find(target); row != scriptTable().end()) {
        if (containsScalar(trimmed, row->second)) return true;
    }
    return false;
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
