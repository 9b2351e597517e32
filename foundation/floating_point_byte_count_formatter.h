#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mirl::FloatingPointByteCountFormatter {

enum class PrefixFactor { none, k, m, g, ki, mi, gi };
enum class CountStyle { decimal, binary };

int64_t factor(PrefixFactor prefix);
std::string description(PrefixFactor prefix);
const std::vector<PrefixFactor>& prefixFactors(CountStyle style);

// The count (already in `prefixedBy` units) scaled to bytes, divided by the
// largest prefix of the style that it reaches, with at most `digits`
// fraction digits, a space and the prefix ("1.5 K", "999 "); "0 " below one
// byte. The caller appends its unit.
std::string string(int64_t fromByteCount, PrefixFactor prefixedBy, int digits,
                   CountStyle countStyle);

}  // namespace mirl::FloatingPointByteCountFormatter
