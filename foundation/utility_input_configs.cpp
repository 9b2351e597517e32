/*
 * Finds the path of an input configuration by name, trying the built-in ones before the caller's
 * map. The built-in map and the alert presenter share one locked registry, which the two setters
 * fill and each lookup reads once.
 */
#include "foundation/utility_input_configs.h"

#include "foundation/lock.h"
#include "foundation/logger.h"

namespace mirl::Utility {

namespace {

struct Registry {
    std::map<std::string, std::string> defaultConfigs;
    AlertPresenter presenter;
};

Atomic<Registry>& registry() {
    // Allocated once and never deleted, so calls made while static objects are being destroyed
    // still find it.
    static auto& instance = *new Atomic<Registry>();
    return instance;
}

}  // namespace

void setDefaultInputConfigs(std::map<std::string, std::string> configs) {
    // Replaces the whole map: names missing from the new one are no longer built in.
    registry().withLock([&](Registry& r) { r.defaultConfigs = std::move(configs); });
}

void setAlertPresenter(AlertPresenter presenter) {
    registry().withLock([&](Registry& r) { r.presenter = std::move(presenter); });
}

std::optional<std::string> getFilePath(const std::map<std::string, std::string>& configs,
                                       const std::string& forConfig, bool showAlert) {
    // Path and presenter are taken out together, so the presenter runs with the registry unlocked
    // and may itself call the setters.
    auto [builtIn, presenter] = registry().withLock([&](Registry& r) {
        std::optional<std::string> path;
        if (auto entry = r.defaultConfigs.find(forConfig); entry != r.defaultConfigs.end()) {
            path = entry->second;
        }
        return std::make_pair(path, r.presenter);
    });
    if (builtIn) return builtIn;
    if (auto entry = configs.find(forConfig); entry != configs.end()) return entry->second;
    if (showAlert) {
        if (presenter) {
            presenter("error_finding_file", {"config"});
        } else {
            Logger::log("Cannot find the input configuration " + forConfig, Logger::Level::error);
        }
    }
    return std::nullopt;
}

}  // namespace mirl::Utility
