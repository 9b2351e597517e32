#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/display_system.h"

namespace mirl {

// One display as seen when it was described, for the diagnostics log.
struct Display {
    std::optional<int> displayBacklight;
    std::uint32_t displayId = 0;
    std::vector<DisplayMode> displayModes;  // native modes, in the system's order
    bool isBuiltin = false;
    std::uint32_t modelNumber = DisplaySystem::kNoMonitor;
    std::optional<int> nonReferencePeakHDRLuminance;
    std::optional<int> nonReferencePeakSDRLuminance;
    std::optional<std::string> productName;
    std::optional<int> referencePeakHDRLuminance;
    std::optional<int> referencePeakSDRLuminance;
    std::uint32_t vendorNumber = DisplaySystem::kNoMonitor;

    Display() = default;
    Display(std::uint32_t id, DisplaySystem& system);

    // The multi-line text of the record; the attributes, bounds and current
    // mode are read from the system at the time of the call.
    std::string description(DisplaySystem& system) const;
};

}  // namespace mirl
