#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mirl::Utility {

// The path of an input configuration: the built-in one of that name, else
// the user's; none otherwise (then, when asked, the "error_finding_file"
// alert is presented). Any thread.
std::optional<std::string> getFilePath(const std::map<std::string, std::string>& configs,
                                       const std::string& forConfig, bool showAlert);
// The built-in configurations, registered by the key-binding layer.
void setDefaultInputConfigs(std::map<std::string, std::string> configs);

// Shows a critical alert by key with format arguments on the main thread;
// installed by the user-interface side (Utility::installAlertPresenter).
using AlertPresenter =
    std::function<void(const std::string& key, const std::vector<std::string>& arguments)>;
void setAlertPresenter(AlertPresenter presenter);

}  // namespace mirl::Utility
