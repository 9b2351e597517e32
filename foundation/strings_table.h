#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace mirl::StringsTable {

// Parses a table of "key" = "value"; lines (with /* */ and // comments and
// the escapes \" \\ \n \t); none when the text is not such a table.
std::optional<std::map<std::string, std::string>> parse(std::string_view text);

}  // namespace mirl::StringsTable
