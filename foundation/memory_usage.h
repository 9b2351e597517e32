#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/notification_center.h"

namespace mirl {

// Writes the process's memory figures to the log at chosen moments.
class MemoryUsage {
  public:
    // Made on first use; it logs after every loaded file from then on.
    static MemoryUsage& shared();

    // One debug line under "memory", measured only when such a line would
    // be emitted: "[function:line ]Memory usage[ label]: footprint N b heap
    // N b".
    void logUsage(const std::optional<std::string>& label, bool includeLocation = false,
                  const std::string& function = "", int line = 0);

    // The text of a line, from figures already measured.
    static std::string formatLine(const std::optional<std::string>& label, bool includeLocation,
                                  const std::string& function, int line,
                                  std::optional<uint64_t> footprint, uint64_t heap);

  private:
    MemoryUsage();
    std::unique_ptr<NotificationObserverToken> fileLoadedObserver_;
};

// Descriptive strings of the machine for the start-up log.
struct Sysctl {
    // "hw.model" and "machdep.cpu.brand_string"; none (with a warning in
    // the log) for another name or when the system does not tell.
    static std::optional<std::string> getString(const std::string& name);
    std::optional<std::string> hwModel() const;
    std::optional<std::string> machineCpuBrandString() const;
};

}  // namespace mirl
