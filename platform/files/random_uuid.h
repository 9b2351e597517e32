#pragma once

#include <string>

namespace mirl::platform::files {

// A random version-4 UUID in its standard 36-character text form, for names
// that must not collide. Throws std::system_error when the system's random
// source fails.
std::string randomUuidText(bool upperCase = true);

}  // namespace mirl::platform::files
