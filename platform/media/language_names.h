#pragma once
// Internal: display names and locale identifiers for the language codes
// containers carry (ISO 639-2 three-letter, or two-letter).
#include <string>

namespace mirl::platform::media {

// "eng" → "English"; an unknown code comes back as it is.
std::string displayNameForLanguage(const std::string& code);
// "eng" → "en", "ger"/"deu" → "de"; an unknown code comes back as it is.
std::string localeIdentifierForLanguage(const std::string& code);

}  // namespace mirl::platform::media
