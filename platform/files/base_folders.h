#pragma once

// The per-user base folders of the XDG Base Directory layout and the
// application's own folder inside each. Paths are computed from the
// environment on every call (cheap; callers that want them once cache
// them) and never created here.

#include <filesystem>
#include <optional>
#include <string_view>

namespace mirl::platform::files {

class BaseFolders {
  public:
    // The application's folder name under each base folder.
    static constexpr std::string_view appFolderName = "com.quorvant.mirl";

    // $XDG_CONFIG_HOME, else ~/.config
    static std::filesystem::path configHome();
    // $XDG_DATA_HOME, else ~/.local/share
    static std::filesystem::path dataHome();
    // $XDG_CACHE_HOME, else ~/.cache
    static std::filesystem::path cacheHome();
    // $XDG_STATE_HOME, else ~/.local/state
    static std::filesystem::path stateHome();

    // $XDG_RUNTIME_DIR when it is absolute and names a folder. None else:
    // the layout gives it no default, so each caller picks a replacement
    // that suits what it keeps there.
    static std::optional<std::filesystem::path> runtimeHome();

    // Each base folder + "com.quorvant.mirl".
    static std::filesystem::path appConfigFolder();
    static std::filesystem::path appDataFolder();
    static std::filesystem::path appCacheFolder();
    static std::filesystem::path appStateFolder();

    // $HOME when set and absolute, else the home folder of the user's
    // password entry, else "/" (a process with no home still gets paths).
    static std::filesystem::path homeFolder();
};

}  // namespace mirl::platform::files
