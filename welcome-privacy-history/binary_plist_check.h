#pragma once

// A structural check of a binary property list before it is parsed: the
// parser this program uses recurses once per nesting level and copies shared
// objects, so a small hostile file could exhaust the stack, time or memory.
// The check walks the object table without recursion and accepts only lists
// whose offsets and references stay inside the file, whose objects form no
// cycle, and whose nesting depth and expanded size stay within limits.

#include <cstddef>
#include <string_view>

namespace mirl {

struct BinaryPlistLimits {
    std::size_t maximumDepth = 32;
    // Nodes of the tree the parser builds, counting a shared object once
    // per reference.
    std::size_t maximumExpandedNodes = 8'000'000;
};

bool isSafeBinaryPlist(std::string_view bytes, BinaryPlistLimits limits = {});

}  // namespace mirl
