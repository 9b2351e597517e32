#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace mirl {

// The element at the index, or none when the index is negative or not below
// the count.
template <class T>
std::optional<T> elementAt(const std::vector<T>& items, std::ptrdiff_t index) {
    if (index < 0 || static_cast<size_t>(index) >= items.size()) return std::nullopt;
    return items[static_cast<size_t>(index)];
}

}  // namespace mirl
