#pragma once

// The key-bindings pane without its widgets: the loaded configuration, how
// it is loaded, saved after every edit and applied to the players, and the
// file actions (new, duplicate, rename, delete, reveal, import).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/notification_center.h"
#include "key-bindings/input_config_registry.h"
#include "key-bindings/key_binding_pane_sink.h"
#include "key-bindings/key_mapping.h"

namespace mirl {

class KeyBindingPaneModel {
  public:
    using ApplyBindings = std::function<void(const std::vector<KeyMapping>&)>;
    using Filter = std::function<bool(const KeyMapping&)>;

    struct Row {
        std::string name;
        bool isHidden;  // true for every row but the default configuration's
    };

    // `applyToPlayers` replaces the bindings of every player.
    KeyBindingPaneModel(
        KeyBindingPaneSink& sink, ApplyBindings applyToPlayers,
        InputConfigRegistry& registry = InputConfigRegistry::standard(),
        std::shared_ptr<NotificationCenter> center = NotificationCenter::defaultCenter());
    ~KeyBindingPaneModel();

    const std::string fallbackDefault = InputConfigRegistry::defaultConfigName;

    // Loads the stored configuration and starts saving on every
    // "mirlKeyBindingChanged".
    void viewDidLoad();

    const std::optional<std::vector<std::string>>& cachedConfigNames() const {
        return cachedConfigNames_;
    }
    const std::optional<std::string>& currentConfName() const { return currentConfName_; }
    const std::optional<std::string>& currentConfFilePath() const { return currentConfFilePath_; }
    bool isLoadingConfig() const { return isLoadingConfig_; }
    bool shouldEnableEdit() const { return shouldEnableEdit_; }

    // The configuration table.
    std::size_t numberOfRows() const;
    Row rowValue(std::size_t row) const;
    void configTableSelectionDidChange(std::optional<std::size_t> selectedRow);

    // The bindings of the loaded configuration, in file order, and the
    // search filter the bindings table shows them through.
    std::vector<KeyMapping>& mappings() { return mappings_; }
    const std::vector<KeyMapping>& mappings() const { return mappings_; }
    void setFilter(Filter filter) { filter_ = std::move(filter); }
    std::vector<KeyMapping> arrangedMappings() const;

    KeyBindingPaneSink::NameCheck configNameValidator(const std::string& name) const;
    std::optional<std::string> newConfigFilePath(const std::string& name);
    void loadConfigFile(const std::optional<std::string>& name, bool initialLoad);
    void saveToConfFile();
    void setKeybindingsForPlayerCore();
    void changeButtonEnabledStatus();

    void newConfFileAction();
    void duplicateConfFileAction();
    void configFileListDoubleAction();
    void deleteConfFileAction();
    void showConfFileAction();
    void importConfigBtnAction();

  private:
    void performLoad(const std::string& name, bool initialLoad);
    void fallback(const std::optional<std::string>& requested);

    KeyBindingPaneSink& sink_;
    ApplyBindings applyToPlayers_;
    InputConfigRegistry& registry_;
    std::shared_ptr<NotificationCenter> center_;

    std::optional<std::vector<std::string>> cachedConfigNames_;
    std::optional<std::string> currentConfName_;
    std::optional<std::string> currentConfFilePath_;
    bool isLoadingConfig_ = false;
    bool shouldEnableEdit_ = true;
    bool loadingFallback_ = false;
    std::vector<KeyMapping> mappings_;
    Filter filter_;
    std::unique_ptr<NotificationObserverToken> keyBindingChangedObserver_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mirl
