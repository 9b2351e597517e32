#pragma once

// Which input configurations exist and where their files are: the built-in
// read-only "Mirl Default", and every ".conf" file of the user's folder.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mirl {

class InputConfigRegistry {
  public:
    static constexpr const char* defaultConfigName = "Mirl Default";

    // The application's registry: the user folder "input_conf" and the
    // built-in configuration, written out once per process as
    // "config/mirl-default-input.conf" under the cache folder.
    static InputConfigRegistry& standard();

    InputConfigRegistry(std::filesystem::path userFolder, std::filesystem::path defaultConfigFile);

    // "Mirl Default" -> the built-in file's path (one entry).
    const std::map<std::string, std::string>& defaultConfigs() const { return defaultConfigs_; }
    // Name (file name without ".conf", case-sensitive) -> full path, listed
    // afresh on every call. A folder that cannot be listed gives none, with
    // the error "Cannot get user config file!" logged.
    std::map<std::string, std::string> userConfigs() const;
    // Whether the last listing of the user folder succeeded.
    bool userFolderListable() const;
    // "Mirl Default", then the user names in plain code-point order.
    std::vector<std::string> configNames() const;
    bool isDefaultConfig(const std::string& name) const;
    // The built-in path of the name, else the user's; none otherwise.
    std::optional<std::string> filePath(const std::string& name) const;

    const std::filesystem::path& userFolder() const { return userFolder_; }

  private:
    std::filesystem::path userFolder_;
    std::map<std::string, std::string> defaultConfigs_;
    mutable bool listable_ = true;
};

}  // namespace mirl
