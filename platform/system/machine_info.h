#pragma once

// Descriptive strings of the machine for the start-up log. Absent when the
// system does not tell (virtual machines often have no model). The roots
// are injectable for tests. Thread-safe.

#include <filesystem>
#include <optional>
#include <string>

namespace mirl::platform::system {

class MachineInfo {
  public:
    // The vendor and product name from the firmware tables, for example
    // "LENOVO 20XW0055GE".
    static std::optional<std::string> model(
        const std::filesystem::path& dmiRoot = "/sys/devices/virtual/dmi/id");

    // The processor's brand string ("model name" of /proc/cpuinfo).
    static std::optional<std::string> processorBrand(
        const std::filesystem::path& cpuinfo = "/proc/cpuinfo");
};

}  // namespace mirl::platform::system
