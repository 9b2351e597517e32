#pragma once

// The settings window's own pictures of its panes, drawn where the icon
// theme has none (settings/resources/symbols, one SVG file per symbol).

#include <string>
#include <string_view>

namespace mirl::settings_symbols {

// The SVG text of the symbol named `symbol` ("gear", "lock.shield"); empty
// when none is shipped.
std::string_view svg(const std::string& symbol);

}  // namespace mirl::settings_symbols
