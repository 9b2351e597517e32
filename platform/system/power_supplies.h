#pragma once

// The machine's power supplies as the kernel lists them under
// /sys/class/power_supply: batteries, mains adapters, USB and UPS sources.
// Batteries of attached devices (mice, keyboards: scope "Device") are left
// out; they do not power the machine. A value the kernel does not report
// is absent. Reads the files anew on every call; cheap enough for a status
// line. Thread-safe.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mirl::platform::system {

struct PowerSupply {
    enum class Type { battery, mains, usb, ups, other };

    std::string name;  // the sysfs entry, "BAT0", "AC", ...
    Type type = Type::other;
    std::string typeName;        // as the kernel writes it: "Battery", "Mains", "USB", "UPS", ...
    std::optional<bool> online;  // adapters: connected and supplying
    std::optional<bool> isCharging;  // batteries: status "Charging"
    std::optional<bool> isCharged;   // batteries: status "Full"
    std::optional<int> capacityPercent;
    // Estimates in minutes: the kernel's own when it gives one, else from
    // the energy (or charge) left and the present power (or current) draw.
    std::optional<int> minutesToEmpty;
    std::optional<int> minutesToFull;
};

class PowerSupplies {
  public:
    explicit PowerSupplies(std::filesystem::path root = "/sys/class/power_supply");

    // Every supply, sorted by name; empty when the folder is missing.
    std::vector<PowerSupply> list() const;

  private:
    std::filesystem::path root_;
};

}  // namespace mirl::platform::system
