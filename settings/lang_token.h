#pragma once

// The values of the language token field: one token per language (a known
// ISO 639 language, or free text naming none), and an ordered set of them.

#include <any>
#include <optional>
#include <string>
#include <vector>

#include "foundation/iso639_helper.h"

namespace mirl {

using LanguageList = std::vector<ISO639Helper::Language>;

struct LangToken {
    // The ISO 639 code when the token is a known language.
    std::optional<std::string> code;
    // What editing the token shows: a known language's description, else
    // the text that was typed.
    std::string editingString;

    // `editingString` lower-cased, "," replaced by ";", trimmed.
    std::string normalizedEditingString() const;
    // The token's key everywhere: its code, else the normalised text.
    std::string identifierString() const;
    // Names both fields, for logs.
    std::string description() const;

    // A token of one string: the first language whose code is exactly the
    // string, else free text.
    static LangToken from(const std::string& string,
                          const LanguageList& languages = ISO639Helper::languages());

    // Tokens are equal when their editing strings are.
    bool operator==(const LangToken& other) const { return editingString == other.editingString; }
};

struct LangSet {
    std::vector<LangToken> langTokens;

    // Comma-separated pieces, each trimmed; empty pieces kept as empty tokens;
    // the empty string is the empty set.
    static LangSet fromCSV(const std::string& csv,
                           const LanguageList& languages = ISO639Helper::languages());
    // The LangToken elements of a field's object value, in order.
    static LangSet fromObjectValue(const std::vector<std::any>& objectValue);

    std::string toCommaSeparatedValues() const;
    std::string toNewlineSeparatedValues() const;
};

}  // namespace mirl
