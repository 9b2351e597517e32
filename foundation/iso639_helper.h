#pragma once

#include <map>
#include <string>
#include <vector>

#include "foundation/regex.h"

namespace mirl::ISO639Helper {

struct Language {
    std::string code;
    std::vector<std::string> name;  // the first is the display name

    bool operator==(const Language&) const = default;
    // "English (en)".
    std::string description() const;
};

// Code to names separated by ";", from the application's language table.
const std::map<std::string, std::string>& dictionary();
// Every language of the dictionary, ordered by description in the user's
// locale.
const std::vector<Language>& languages();
// Recovers the code from a description: group 1 of "English (en)" is "en".
const Regex& descriptionRegex();

// The languages of a dictionary, sorted as languages() is.
std::vector<Language> languagesFrom(const std::map<std::string, std::string>& dictionary);

}  // namespace mirl::ISO639Helper
