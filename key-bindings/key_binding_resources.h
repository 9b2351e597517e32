#pragma once

// The resources of the key-binding model, built into the program: the
// "KeyBinding" and "CommandFormat" string tables and the built-in default
// input configuration (with the window commands' bindings from their table).

#include <string_view>

namespace mirl::key_binding_resources {

std::string_view keyBindingStrings();
std::string_view commandFormatStrings();
std::string_view defaultInputConf();

}  // namespace mirl::key_binding_resources
