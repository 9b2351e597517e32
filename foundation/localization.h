#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The application's table of user-facing texts, keyed by dotted keys
// ("alert.title_error") with their English texts. Each subsystem registers
// its own entries; lookups from any thread.
namespace mirl::Localization {

// The text of the key; without an entry, the comment (the English meaning
// the caller gave) when there is one, else the key itself.
std::string string(const std::string& key,
                   const std::optional<std::string>& comment = std::nullopt);

// Adds or replaces entries.
void registerStrings(const std::map<std::string, std::string>& entries);

// Fills a format text in the C manner: each of %@, %s, %d, %i, %u, %ld, %lld,
// %lu, %llu, %f, %g takes the next argument as it is (positional forms
// such as %1$@ take that argument); %% is one percent sign. A directive
// without an argument is left out.
std::string format(std::string_view text, const std::vector<std::string>& arguments);

}  // namespace mirl::Localization
