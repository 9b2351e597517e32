#pragma once

#include <cstdint>
#include <string>

// The few settings the foundation itself reads, straight from the settings
// store (the typed preference layer sits above the foundation). Each read
// answers the stored or registered value, else the given default.
namespace mirl::settings_access {

bool boolSetting(const std::string& key, bool registeredDefault);
int64_t integerSetting(const std::string& key, int64_t registeredDefault);
void setBoolSetting(const std::string& key, bool value);

}  // namespace mirl::settings_access
