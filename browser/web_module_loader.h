#pragma once

#include <optional>
#include <string>
#include <vector>

#include "browser/web_module.h"

namespace mirl {

// Finds and loads the web module once per process. The module is
// "libmirl-web.so" beside the executable (the build tree) or in
// "../lib/mirl" under it (an installation).
class WebModuleLoader {
  public:
    WebModuleLoader() = delete;

    static constexpr const char* moduleFileName = "libmirl-web.so";

    // The module, loaded on the first call; none when it could not be
    // loaded (the reason is logged and kept in lastError). Main thread only.
    static WebModule* load();
    // Loads the module from this file instead (tests outside the binary
    // folder); the first successful load of either kind is kept.
    static WebModule* load(const std::string& path);
    // The module when a call above already loaded it; never loads it.
    static WebModule* loaded();
    static std::string lastError();
    // Where load() looks, in order.
    static std::vector<std::string> searchPaths();
};

}  // namespace mirl
