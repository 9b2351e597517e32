#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace mirl::bench {

// The variables that point a launched MirlPlay at a profile folder of the
// bench's own, never the user's, with no sound server to wait for.
inline std::vector<std::string> profileEnvironment(const std::filesystem::path& profile) {
    return {"PULSE_SERVER=unix:/nonexistent",
            "XDG_CONFIG_HOME=" + (profile / "config").string(),
            "XDG_DATA_HOME=" + (profile / "data").string(),
            "XDG_STATE_HOME=" + (profile / "state").string(),
            "XDG_CACHE_HOME=" + (profile / "cache").string()};
}

}  // namespace mirl::bench
