/*
 * Maps configuration names to file paths, with the built-in configuration kept as a real file
 * beside the user's own. The constructor brings that file up to date and records its path once,
 * while the user folder is read again for each query. Each such listing also updates `listable_`,
 * which tells an empty folder from one that could not be opened.
 */
#include "key-bindings/input_config_registry.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "foundation/logger.h"
#include "foundation/utility_directories.h"
#include "key-bindings/key_binding_resources.h"
#include "platform/files/file_operations.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;

// The built-in configuration as a file of its own, so that it is read,
// copied and revealed like any other. Rewritten only when it differs from
// the program's copy.
void writeDefaultConfig(const fs::path& file) {
    std::string_view content = key_binding_resources::defaultInputConf();
    std::error_code error;
    // The cheap size check comes first, and the content is read only when the sizes agree. A
    // missing file sets `error` and so falls through to the write.
    if (fs::file_size(file, error) == content.size() && !error) {
        std::ifstream in(file, std::ios::binary);
        std::string existing((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
        if (existing == content) return;
    }
    // A failed write is logged and not passed on, so the registry is still built and the default
    // name still maps to this path.
    try {
        platform::files::createFolders(file.parent_path());
        platform::files::writeFileAtomically(file, content);
    } catch (const std::system_error& e) {
        Logger::log("Cannot write the built-in key bindings to " + Logger::privacySafeURL(file) +
                        ": " + e.code().message(),
                    Logger::Level::error);
    }
}

}  // namespace

InputConfigRegistry& InputConfigRegistry::standard() {
    static InputConfigRegistry registry(Utility::userInputConfDirURL(),
                                        Utility::cacheURL() / "config" / "mirl-default-input.conf");
    return registry;
}

InputConfigRegistry::InputConfigRegistry(fs::path userFolder, fs::path defaultConfigFile)
    : userFolder_(std::move(userFolder)) {
    writeDefaultConfig(defaultConfigFile);
    defaultConfigs_.emplace(defaultConfigName, defaultConfigFile.string());
}

std::map<std::string, std::string> InputConfigRegistry::userConfigs() const {
    std::map<std::string, std::string> configs;
    std::error_code error;
    // With the error code given, a folder that cannot be opened is reported in `error` instead of
    // by an exception.
    fs::directory_iterator entries(userFolder_, error);
    if (error) {
        listable_ = false;
        Logger::log("Cannot get user config file!", Logger::Level::error);
        return configs;
    }
    listable_ = true;
    for (const fs::directory_entry& entry : entries) {
        const fs::path& path = entry.path();
        // The match is case-sensitive, and only the last extension is cut off: "my.keys.conf" is
        // listed as "my.keys", while "a.CONF" is skipped.
        if (path.extension() != ".conf") continue;
        configs.emplace(path.stem().string(), path.string());
    }
    return configs;
}

// True until a listing fails, so it says something about the folder only after `userConfigs()` has
// run, directly or through another query.
bool InputConfigRegistry::userFolderListable() const { return listable_; }

std::vector<std::string> InputConfigRegistry::configNames() const {
    std::vector<std::string> names = {defaultConfigName};
    // std::map keeps its keys in byte order, which for UTF-8 is code-point order.
    for (const auto& [name, path] : userConfigs()) names.push_back(name);
    return names;
}

bool InputConfigRegistry::isDefaultConfig(const std::string& name) const {
    return defaultConfigs_.count(name) != 0;
}

std::optional<std::string> InputConfigRegistry::filePath(const std::string& name) const {
    // The built-in name is looked up first, so a user file of the same name cannot replace it, and
    // this case needs no folder listing.
    if (auto found = defaultConfigs_.find(name); found != defaultConfigs_.end())
        return found->second;
    auto users = userConfigs();
    if (auto found = users.find(name); found != users.end()) return found->second;
    return std::nullopt;
}

}  // namespace mirl
