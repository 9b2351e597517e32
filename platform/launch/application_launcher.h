#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mirl::platform::launch {

// Starts the MirlPlay executable the way a desktop "open" command would.
// `arguments` is the list such a command takes, in this order:
//   "-W"            wait until the started application exits;
//   "-n"            ask for a new instance (the child sees MIRL_NEW_INSTANCE=1
//                   instead of handing its targets to a running one);
//   "-a" PATH       the executable to start, or
//   "-b" IDENTIFIER find the application by its identifier ("com.quorvant.mirl"):
//                   MirlPlay beside this program's real path, then in
//                   ~/.local/bin, /usr/local/bin and /usr/bin;
//   then the targets, passed on as the application's arguments.
// The application runs in a session of its own with standard input from
// /dev/null and this process's standard output and error. Returns 0 once the
// application has started (with "-W": once it has exited), otherwise a
// non-zero status: 2 for arguments it cannot use, 126 for an application that
// cannot be started, 127 for none found.
int openApplication(const std::vector<std::string>& arguments);

inline constexpr const char* applicationExecutableName = "MirlPlay";
inline constexpr const char* applicationIdentifier = "com.quorvant.mirl";
inline constexpr const char* newInstanceVariable = "MIRL_NEW_INSTANCE";

// This program's executable with symbolic links resolved.
std::optional<std::filesystem::path> currentExecutablePath();

// MirlPlay beside this program's real path, if it is there.
std::optional<std::filesystem::path> bundledApplicationPath();
// The first MirlPlay in ~/.local/bin, /usr/local/bin, /usr/bin.
std::optional<std::filesystem::path> installedApplicationPath();

}  // namespace mirl::platform::launch
