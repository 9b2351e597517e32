#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/display.h"
#include "engine/display_system.h"

namespace mirl {

// Describes each display once in the log, at launch and whenever the set of
// screens changes. Main thread only.
class DisplayController {
  public:
    static DisplayController& shared();

    // The windowing system to ask; the application installs its own at launch.
    void setDisplaySystem(std::unique_ptr<DisplaySystem> system);

    // Describes every online display not described before.
    void addNewDisplays();

    const std::map<std::uint32_t, Display>& displays() const { return displays_; }

    // The English text of a display-server result code.
    static std::string describeResult(std::int32_t code);

  private:
    friend struct DisplayControllerTestAccess;
    DisplayController();
    bool checkResult(std::int32_t code, const char* call);

    std::map<std::uint32_t, Display> displays_;
    std::unique_ptr<DisplaySystem> system_;
};

}  // namespace mirl
