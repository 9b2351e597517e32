#pragma once

#include <string>

namespace mirl {

// Opens a web page in the user's browser. A desktop without a browser, or
// an address it refuses, is logged as a warning: these are help links,
// nothing waits on them.
void openWebPage(const std::string& url);

}  // namespace mirl
