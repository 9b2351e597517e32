#pragma once

// Writes a property-list tree (a libplist node) as a binary property list
// ("bplist00") in one pass over its nodes. Debian's libplist writer looks each
// node up in a hash table of fixed size, so its time grows with the square
// of the node count: a history of 100,000 records took minutes to save.
// Equal strings are written once; every other node is written where it
// stands. Only the kinds a keyed archive holds are written (dictionaries,
// arrays, strings, UIDs, booleans, reals and unsigned integers); any other
// kind throws std::invalid_argument.

#include <string>

namespace mirl {

std::string writeBinaryPlist(void* root);

}  // namespace mirl
