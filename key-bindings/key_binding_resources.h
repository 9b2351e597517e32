#pragma once
// TEMPORARY until the foundation resources land.
#include "key-bindings/key_binding_translator.h"
namespace mirl {
inline StringTable loadKeyBindingStringTable(const std::string&) { return {}; }
}  // namespace mirl
