/*
 * Goes through the user's language list in order and returns the id of the first track of the
 * wanted type whose language matches. Codes from the list and from the tracks are both turned into
 * a language name first, so different codes for one language compare equal.
 */
#include "engine/track_language_choice.h"

#include <algorithm>
#include <any>
#include <cctype>

#include "foundation/iso639_helper.h"

namespace mirl {

namespace {

std::string lower(std::string text) {
    // The cast matters, as tolower() is undefined for negative values other than EOF.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The language a code names, the same for its two- and three-letter forms
// (the language table lists both under one name); a code the table does not
// know stands for itself. A region ("en-GB", "pt_BR") is left out.
std::string languageOf(const std::string& code) {
    std::string base = lower(code);
    // Without a separator the search gives npos, and the whole code is kept.
    base = base.substr(0, base.find_first_of("-_"));
    const auto& names = ISO639Helper::dictionary();
    const auto found = names.find(base);
    if (found == names.end()) return base;
    return lower(found->second.substr(0, found->second.find(';')));
}

std::string textOf(const TrackEntry& entry, const std::string& key) {
    const auto found = entry.find(key);
    if (found == entry.end()) return {};
    // The pointer form gives null for a value of another type instead of throwing.
    const auto* text = std::any_cast<std::string>(&found->second);
    return text ? *text : std::string();
}

}  // namespace

std::optional<std::int64_t> trackInPreferredLanguage(const std::vector<TrackEntry>& tracks,
                                                     const std::string& type,
                                                     const std::string& languages) {
    std::size_t start = 0;
    while (start <= languages.size()) {
        const auto end = std::min(languages.find(',', start), languages.size());
        const std::string wanted = trimmed(languages.substr(start, end - start));
        // Moved on before the skip below, or an empty item would loop forever. For "de,en" start
        // goes 0, 3, 6 and the loop ends.
        start = end + 1;
        if (wanted.empty()) continue;
        const std::string language = languageOf(wanted);
        for (const auto& entry : tracks) {
            if (textOf(entry, "type") != type) continue;
            const std::string code = textOf(entry, "lang");
            if (code.empty() || code == "und") continue;
            // A matching entry must have an id, as at() throws without one.
            if (languageOf(code) == language) return nodeValueAsInt(entry.at("id"));
        }
    }
    return std::nullopt;
}

}  // namespace mirl
