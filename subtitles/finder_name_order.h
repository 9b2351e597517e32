#pragma once
// File names in the order a file browser shows them: letter case ignored,
// runs of digits compared by their value ("Episode 2" before "Episode 10").
#include <string_view>

namespace mirl::FinderNameOrder {

// Negative, zero or positive as a sorts before, with or after b. Names that
// differ only in letter case or in leading zeros compare equal.
int compare(std::string_view a, std::string_view b);

inline bool less(std::string_view a, std::string_view b) { return compare(a, b) < 0; }

}  // namespace mirl::FinderNameOrder
