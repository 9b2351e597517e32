/*
 * Looks up language codes in a fixed table, ignoring case. Both public functions go through the
 * same linear search and differ only in the column they return, and both hand an unmatched code
 * back exactly as given. Nothing is cached or changed between calls.
 */
#include "platform/media/language_names.h"

#include <array>
#include <cctype>

namespace mirl::platform::media {

namespace {

struct Language {
    const char* two;
    const char* three;
    const char* alternate;  // ISO 639-2/B where it differs
    const char* name;
};

// Codes here must be lower case, because the search lowers only its input; the first matching row
// wins.
constexpr std::array<Language, 24> kLanguages{{
    {"en", "eng", "", "English"},  {"de", "deu", "ger", "German"},  {"fr", "fra", "fre", "French"},
    {"es", "spa", "", "Spanish"},  {"it", "ita", "", "Italian"},    {"pt", "por", "", "Portuguese"},
    {"nl", "nld", "dut", "Dutch"}, {"sv", "swe", "", "Swedish"},    {"no", "nor", "", "Norwegian"},
    {"da", "dan", "", "Danish"},   {"fi", "fin", "", "Finnish"},    {"pl", "pol", "", "Polish"},
    {"cs", "ces", "cze", "Czech"}, {"ru", "rus", "", "Russian"},    {"uk", "ukr", "", "Ukrainian"},
    {"el", "ell", "gre", "Greek"}, {"tr", "tur", "", "Turkish"},    {"ar", "ara", "", "Arabic"},
    {"he", "heb", "", "Hebrew"},   {"hi", "hin", "", "Hindi"},      {"ja", "jpn", "", "Japanese"},
    {"ko", "kor", "", "Korean"},   {"zh", "zho", "chi", "Chinese"}, {"hu", "hun", "", "Hungarian"},
}};

const Language* find(const std::string& code) {
    std::string lower;
    for (char c : code)
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    for (const auto& language : kLanguages) {
        // An empty alternate is skipped; otherwise an empty code would equal the "" in the first
        // row and come back as English.
        if (lower == language.two || lower == language.three ||
            (*language.alternate && lower == language.alternate))
            return &language;
    }
    return nullptr;
}

}  // namespace

std::string displayNameForLanguage(const std::string& code) {
    const Language* language = find(code);
    return language ? language->name : code;
}

std::string localeIdentifierForLanguage(const std::string& code) {
    const Language* language = find(code);
    // "GER" is lowered, matches the alternate of the German row and gives "de", while an unknown
    // "XYZ" keeps its capitals.
    return language ? language->two : code;
}

}  // namespace mirl::platform::media
