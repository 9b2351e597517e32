#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mirl {

// A snapshot of one power source for the battery line of the information
// overlay. Times are minutes; capacities are percent.
class PowerSource {
  public:
    std::optional<std::string> type;  // "InternalBattery", "AC Power", "UPS", ...
    std::optional<bool> isCharging;
    std::optional<bool> isCharged;
    std::optional<int> timeToFullyCharge;
    std::optional<int> timeToEmpty;
    std::optional<int> maxCapacity;
    std::optional<int> currentCapacity;

    // One snapshot per source, in the system's order; empty when it lists none.
    static std::vector<PowerSource> getList(
        const std::filesystem::path& root = "/sys/class/power_supply");
};

}  // namespace mirl
