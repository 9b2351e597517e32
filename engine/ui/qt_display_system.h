#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "engine/display_system.h"

class QScreen;

namespace mirl {

// The screens of the running Qt application, for the display diagnostics.
// Ids are handed out per screen name and stay the same for the process.
// Model and vendor numbers come from the screen's EDID under /sys/class/drm
// when it is readable; Qt offers no list of modes, so the current mode is
// the only (native) one.
class QtDisplaySystem final : public DisplaySystem {
  public:
    std::int32_t onlineDisplayList(std::uint32_t maxDisplays, std::vector<std::uint32_t>* ids,
                                   std::uint32_t* count) override;
    bool isBuiltin(std::uint32_t id) override;
    bool isMain(std::uint32_t id) override;
    bool isInMirrorSet(std::uint32_t id) override;
    bool isOnline(std::uint32_t id) override;
    bool isAsleep(std::uint32_t id) override;
    std::uint32_t modelNumber(std::uint32_t id) override;
    std::uint32_t vendorNumber(std::uint32_t id) override;
    DisplayBounds bounds(std::uint32_t id) override;
    std::optional<DisplayMode> currentMode(std::uint32_t id) override;
    std::vector<DisplayMode> allModes(std::uint32_t id) override;

  private:
    QScreen* screen(std::uint32_t id);
    std::uint32_t idFor(const std::string& name);

    std::map<std::string, std::uint32_t> ids_;
};

}  // namespace mirl
