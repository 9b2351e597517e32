#pragma once

#include <string_view>

namespace mirl {

// The control bar's layouts, narrowest first.
enum class LiquidBarTier { micro, ultraCompact, compact, regular };

namespace LiquidBarTiers {

// Below 280 points micro, below 520 ultra-compact, below 640 compact, else
// regular; a width that is not a number gives regular.
LiquidBarTier forWidth(double width);

// The tier's name as the probe prints it ("micro", "ultraCompact", ...).
std::string_view name(LiquidBarTier tier);

}  // namespace LiquidBarTiers
}  // namespace mirl
