/*
 * Converts between strings, language tokens and delimited lists of tokens. Reading goes through
 * from(), which decides whether a string is a known code or free text; writing goes through
 * identifierString(). A list that is written out and read back is therefore looked up afresh: a
 * free token typed as "EN" is written as "en" and comes back as the known language.
 */
#include "settings/lang_token.h"

#include "platform/text/unicode_case.h"

namespace mirl {
namespace {

// The separator goes only between tokens, so an empty set and a set of one empty token both give
// an empty string.
std::string joinedIdentifiers(const LangSet& set, const std::string& separator) {
    std::string result;
    for (std::size_t i = 0; i < set.langTokens.size(); ++i) {
        if (i > 0) result += separator;
        result += set.langTokens[i].identifierString();
    }
    return result;
}

}  // namespace

std::string LangToken::normalizedEditingString() const {
    std::string text = platform::text::toLowercase(editingString);
    for (char& c : text) {
        // A comma left in free text would split the token in two when fromCSV() reads the list
        // back.
        if (c == ',') c = ';';
    }
    return platform::text::trimmingWhitespace(text);
}

std::string LangToken::identifierString() const { return code ? *code : normalizedEditingString(); }

std::string LangToken::description() const {
    return "LangToken(code: " + (code ? "\"" + *code + "\"" : std::string("nil")) +
           ", editingString: \"" + editingString + "\")";
}

LangToken LangToken::from(const std::string& string, const LanguageList& languages) {
    for (const ISO639Helper::Language& language : languages) {
        if (language.code == string) return LangToken{string, language.description()};
    }
    return LangToken{std::nullopt, string};
}

LangSet LangSet::fromCSV(const std::string& csv, const LanguageList& languages) {
    LangSet set;
    if (csv.empty()) return set;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = csv.find(',', start);
        std::string piece =
            csv.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        set.langTokens.push_back(
            LangToken::from(platform::text::trimmingWhitespace(piece), languages));
        if (comma == std::string::npos) break;
        // For "en," the second pass starts at 3, the length of the text, where substr() still
        // gives an empty piece, hence the last empty token.
        start = comma + 1;
    }
    return set;
}

LangSet LangSet::fromObjectValue(const std::vector<std::any>& objectValue) {
    LangSet set;
    for (const std::any& element : objectValue) {
        // The pointer form of any_cast gives null for another type instead of throwing, so such
        // elements are skipped.
        if (const LangToken* token = std::any_cast<LangToken>(&element))
            set.langTokens.push_back(*token);
    }
    return set;
}

std::string LangSet::toCommaSeparatedValues() const { return joinedIdentifiers(*this, ","); }

std::string LangSet::toNewlineSeparatedValues() const { return joinedIdentifiers(*this, "\n"); }

}  // namespace mirl
