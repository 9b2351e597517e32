#include "controls/liquid_bar_tier.h"

namespace mirl::LiquidBarTiers {

LiquidBarTier forWidth(double width) {
    // Written as comparisons that a NaN fails, so it falls through to regular.
    if (width < 280) return LiquidBarTier::micro;
    if (width < 520) return LiquidBarTier::ultraCompact;
    if (width < 640) return LiquidBarTier::compact;
    return LiquidBarTier::regular;
}

std::string_view name(LiquidBarTier tier) {
    switch (tier) {
        case LiquidBarTier::micro:
            return "micro";
        case LiquidBarTier::ultraCompact:
            return "ultraCompact";
        case LiquidBarTier::compact:
            return "compact";
        case LiquidBarTier::regular:
            return "regular";
    }
    return "regular";
}

}  // namespace mirl::LiquidBarTiers
