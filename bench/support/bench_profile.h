#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace mirl::bench {

// The variables that point a launched MirlPlay at a profile folder of the
// bench's own, never the user's, with no sound server to wait for.
inline std::vector<std::string> profileEnvironment(const std::filesystem::path& profile) {
    return {"PULSE_SERVER=unix:/nonexistent", "XDG_CONFIG_HOME=" + (profile / "config").string(),
            "XDG_DATA_HOME=" + (profile / "data").string(),
            "XDG_STATE_HOME=" + (profile / "state").string(),
            "XDG_CACHE_HOME=" + (profile / "cache").string()};
}

// Past the privacy onboarding, as every launch but the first one is: a
// fresh profile holds a command line's file behind the welcome window.
inline void markOnboarded(const std::filesystem::path& profile) {
    const std::filesystem::path folder = profile / "data" / "com.quorvant.mirl";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / ".privacyOnboarding");
}

}  // namespace mirl::bench
