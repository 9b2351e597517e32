/*
 * Keeps the configuration table, the bindings in memory, the stored choice and the players in
 * step. Loads enter through loadConfigFile, which decides whether there is anything to do, and go
 * on in performLoad, which turns to fallback when a file is missing or cannot be parsed. Edits are
 * made directly in mappings_ and saved once the change notification arrives by way of the main
 * queue. The actions that change files end in another load, so that the current name and path
 * follow what is on disk.
 */
#include "key-bindings/key_binding_pane_model.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "foundation/notification_names.h"
#include "key-bindings/key_code_helper.h"
#include "platform/dispatch/main_queue.h"
#include "platform/files/file_operations.h"
#include "preferences/preference.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using platform::dispatch::MainQueue;

std::optional<std::string> storedSelection() {
    return Preference::string(Preference::Key::currentInputConfigName);
}

// A key that still holds "#" after escaping is written in its canonical
// form, which names the same keystroke ("Ctrl+#" is "Ctrl+SHARP"), so that
// the file line does not turn into a comment.
std::string fileSafeKey(const std::string& rawKey) {
    std::string key = KeyCodeHelper::escapeReservedPlaybackKeys(rawKey);
    if (key.find('#') == std::string::npos) return key;
    // The canonical form is used only if it really gets rid of the "#"; otherwise the escaped key
    // stays as it was typed, and saveToConfFile still runs its check on it before writing.
    std::string normalized = KeyCodeHelper::normalizePlaybackKey(key);
    return normalized.find('#') == std::string::npos ? normalized : key;
}

void createEmptyFile(const fs::path& path) {
    // O_EXCL makes the call fail if the file has appeared since newConfigFilePath looked, so an
    // existing configuration is not taken over as a new one.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw std::system_error(errno, std::generic_category());
    ::close(fd);
}

}  // namespace

KeyBindingPaneModel::KeyBindingPaneModel(KeyBindingPaneSink& sink, ApplyBindings applyToPlayers,
                                         InputConfigRegistry& registry,
                                         std::shared_ptr<NotificationCenter> center)
    : sink_(sink),
      applyToPlayers_(std::move(applyToPlayers)),
      registry_(registry),
      center_(std::move(center)) {}

KeyBindingPaneModel::~KeyBindingPaneModel() = default;

void KeyBindingPaneModel::viewDidLoad() {
    cachedConfigNames_ = registry_.configNames();
    // An initial load neither stores the name nor applies the bindings. If it fails, though,
    // fallback loads the default as a normal load, which does both.
    loadConfigFile(storedSelection(), true);
    // Deliveries wait in the main queue and may run after the model is gone. The lambda therefore
    // tests this token before it touches `this`.
    std::weak_ptr<bool> alive = alive_;
    keyBindingChangedObserver_ = NotificationObserverToken::observe(
        center_, notification_names::mirlKeyBindingChanged(),
        [this, alive](const Notification&) {
            if (alive.lock()) saveToConfFile();
        },
        [](std::function<void()> delivery) { MainQueue::post(std::move(delivery)); });
}

std::size_t KeyBindingPaneModel::numberOfRows() const {
    return cachedConfigNames_ ? cachedConfigNames_->size() : 0;
}

KeyBindingPaneModel::Row KeyBindingPaneModel::rowValue(std::size_t row) const {
    // The row must be below numberOfRows(), which is 0 as long as no names are cached; at() throws
    // for a row past the end.
    const std::string& name = cachedConfigNames_->at(row);
    return Row{name, !registry_.isDefaultConfig(name)};
}

void KeyBindingPaneModel::configTableSelectionDidChange(std::optional<std::size_t> selectedRow) {
    // performLoad selects a row itself. Selections reported during a load are ignored, so that
    // this does not start another one.
    if (isLoadingConfig_) return;
    if (!selectedRow || !cachedConfigNames_ || *selectedRow >= cachedConfigNames_->size()) return;
    const std::string& name = (*cachedConfigNames_)[*selectedRow];
    if (currentConfName_ && *currentConfName_ == name) return;
    // The optional parameter holds its own copy of the name. That matters because performLoad
    // replaces the list this reference points into.
    loadConfigFile(name, false);
}

// Returns copies, so an edit made to the result is lost; edits go through mappings().
std::vector<KeyMapping> KeyBindingPaneModel::arrangedMappings() const {
    if (!filter_) return mappings_;
    std::vector<KeyMapping> arranged;
    std::copy_if(mappings_.begin(), mappings_.end(), std::back_inserter(arranged), filter_);
    return arranged;
}

KeyBindingPaneSink::NameCheck KeyBindingPaneModel::configNameValidator(
    const std::string& name) const {
    if (name.empty()) return KeyBindingPaneSink::NameCheck::valueIsEmpty;
    // The name becomes a file name in the user folder, never a path.
    if (name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        return KeyBindingPaneSink::NameCheck::invalidName;
    }
    // Names are compared exactly, so "Mine" passes beside "mine". Whether the file system treats
    // them as one file shows only in newConfigFilePath.
    if (registry_.userConfigs().count(name) || registry_.isDefaultConfig(name)) {
        return KeyBindingPaneSink::NameCheck::valueAlreadyExists;
    }
    return KeyBindingPaneSink::NameCheck::ok;
}

std::optional<std::string> KeyBindingPaneModel::newConfigFilePath(const std::string& name) {
    fs::path path = registry_.userFolder() / (name + ".conf");
    std::error_code error;
    // Only a clear "does not exist" yields a path. A failed check is handled like an existing
    // file.
    if (!fs::exists(path, error) && !error) return path.string();
    // The path is captured by value because the answer may come after this method has returned.
    // Either answer leaves the caller without a path; it only decides whether the file is
    // revealed.
    sink_.ask("config.file_existing", [this, path](bool ok) {
        if (ok) sink_.reveal(path.string());
    });
    return std::nullopt;
}

void KeyBindingPaneModel::loadConfigFile(const std::optional<std::string>& name, bool initialLoad) {
    std::optional<std::string> stored = storedSelection();
    if (!name) {
        if (!stored && !initialLoad) return;
        isLoadingConfig_ = true;
        fallback(name);
        return;
    }
    // The comparison is with the stored choice, not with currentConfName_. At launch the two names
    // are equal by design, hence the exception for the initial load.
    if (stored && *stored == *name && !initialLoad) return;
    isLoadingConfig_ = true;
    performLoad(*name, initialLoad);
}

void KeyBindingPaneModel::performLoad(const std::string& name, bool initialLoad) {
    // Looked up before any state changes: an unknown name leaves table and bindings alone until
    // fallback takes over.
    std::optional<std::string> path = registry_.filePath(name);
    if (!path) {
        fallback(name);
        return;
    }
    cachedConfigNames_ = registry_.configNames();
    sink_.reloadConfigTable();
    // A user file may bear the default's name, which then occurs twice in the list; the first
    // match is selected.
    auto first = std::find(cachedConfigNames_->begin(), cachedConfigNames_->end(), name);
    if (first != cachedConfigNames_->end()) {
        sink_.selectConfigRow(static_cast<std::size_t>(first - cachedConfigNames_->begin()));
    }
    currentConfName_ = name;
    currentConfFilePath_ = path;

    // No value means the file could not be loaded. An empty file is a valid configuration with no
    // bindings.
    std::optional<std::vector<KeyMapping>> parsed = KeyMapping::parseInputConf(*path);
    if (!parsed) {
        fallback(name);
        return;
    }
    mappings_ = std::move(*parsed);
    sink_.bindingsReplaced();
    changeButtonEnabledStatus();
    if (!initialLoad) {
        // Falling back because the user folder could not be read says nothing
        // about the stored choice: it stays for the next launch.
        bool keepStoredChoice = loadingFallback_ && !registry_.userFolderListable();
        if (!keepStoredChoice)
            Preference::set(platform::defaults::Value(name),
                            Preference::Key::currentInputConfigName);
        // Applied even when the stored choice is kept: with "mine" stored and the folder
        // unreadable, the players run on the default while the setting still says "mine".
        setKeybindingsForPlayerCore();
    }
    isLoadingConfig_ = false;
}

void KeyBindingPaneModel::fallback(const std::optional<std::string>& requested) {
    isLoadingConfig_ = false;
    std::string shownName = requested.value_or("Unknown");
    std::weak_ptr<bool> alive = alive_;
    // Posted rather than shown at once, so that the load below finishes before the alert appears.
    MainQueue::post([this, alive, shownName] {
        if (alive.lock()) sink_.showAlert("keybinding_config.error", {shownName});
    });
    // Ends the recursion. For a missing "gone" the calls run fallback("gone"),
    // performLoad(default), and, if that fails too, fallback(default), which stops here after a
    // second alert.
    if (loadingFallback_) {
        // The built-in configuration itself cannot be read: stop here with an
        // empty, read-only default instead of falling back again.
        currentConfName_ = fallbackDefault;
        // Relies on the registry holding at least one default configuration.
        currentConfFilePath_ = registry_.defaultConfigs().begin()->second;
        mappings_.clear();
        sink_.bindingsReplaced();
        changeButtonEnabledStatus();
        return;
    }
    // Carried out even when the stored choice already is the default, so
    // that table, bindings, setting and players all end on it.
    loadingFallback_ = true;
    // Set again because the failed load's flag was cleared above, and the nested load selects a
    // row too.
    isLoadingConfig_ = true;
    performLoad(fallbackDefault, false);
    loadingFallback_ = false;
}

void KeyBindingPaneModel::setKeybindingsForPlayerCore() {
    if (applyToPlayers_) applyToPlayers_(mappings_);
}

void KeyBindingPaneModel::changeButtonEnabledStatus() {
    shouldEnableEdit_ = !(currentConfName_ && registry_.isDefaultConfig(*currentConfName_));
    sink_.editStateChanged(shouldEnableEdit_);
}

void KeyBindingPaneModel::saveToConfFile() {
    // The filter is set aside while the keys are rewritten and put back before the first early
    // return. A moved-from std::function has an unspecified value, hence the explicit null.
    Filter filter = std::move(filter_);
    filter_ = nullptr;
    for (KeyMapping& mapping : mappings_) mapping.setRawKey(fileSafeKey(mapping.rawKey()));
    // Comes before the checks on the file, so an edit takes effect in the players even if it
    // cannot be written.
    setKeybindingsForPlayerCore();
    filter_ = std::move(filter);

    if (!currentConfFilePath_ || (currentConfName_ && registry_.isDefaultConfig(*currentConfName_)))
        return;
    // A binding the file format cannot hold would not read back as it is:
    // the file keeps its previous content and the user is told which one.
    for (const KeyMapping& mapping : mappings_) {
        if (std::optional<std::string> problem = mapping.confFileProblem()) {
            sink_.showAlert("config.cannot_write_binding",
                            {mapping.rawKey(), mapping.readableAction(), *problem});
            return;
        }
    }
    // Covers generating the text as well as writing it; both failures end in the same alert.
    try {
        platform::files::writeFileAtomically(*currentConfFilePath_,
                                             KeyMapping::generateInputConf(mappings_));
    } catch (const std::exception&) {
        sink_.showAlert("config.cannot_write", {});
    }
}

void KeyBindingPaneModel::newConfFileAction() {
    sink_.prompt(
        "config.new", [this](const std::string& name) { return configNameValidator(name); },
        [this](const std::string& name) {
            // The validator knows only the registry's names; this looks at the disk, where another
            // file may hold the name.
            std::optional<std::string> path = newConfigFilePath(name);
            if (!path) return;
            try {
                createEmptyFile(*path);
            } catch (const std::system_error&) {
                sink_.showAlert("config.cannot_create", {});
                return;
            }
            loadConfigFile(name, false);
        });
}

void KeyBindingPaneModel::duplicateConfFileAction() {
    sink_.prompt(
        "config.duplicate", [this](const std::string& name) { return configNameValidator(name); },
        [this](const std::string& name) {
            std::optional<std::string> path = newConfigFilePath(name);
            if (!path || !currentConfFilePath_) return;
            std::error_code error;
            // Copies the file, not mappings_, so a binding that was refused on saving is not
            // carried over. With copy_options::none an existing target is an error and stays
            // untouched.
            fs::copy_file(*currentConfFilePath_, *path, fs::copy_options::none, error);
            if (error) {
                sink_.showAlert("config.cannot_create", {error.message()});
                return;
            }
            loadConfigFile(name, false);
        });
}

void KeyBindingPaneModel::configFileListDoubleAction() {
    if (!shouldEnableEdit_) return;
    sink_.prompt(
        "config.rename", [this](const std::string& name) { return configNameValidator(name); },
        [this](const std::string& name) {
            std::optional<std::string> path = newConfigFilePath(name);
            if (!path || !currentConfFilePath_) return;
            try {
                // currentConfFilePath_ and the stored choice keep the old name until the load
                // below replaces them.
                platform::files::renameExclusive(*currentConfFilePath_, *path);
            } catch (const std::system_error& e) {
                sink_.showAlert("config.cannot_create", {e.code().message()});
                return;
            }
            loadConfigFile(name, false);
        });
}

void KeyBindingPaneModel::deleteConfFileAction() {
    if (currentConfFilePath_) {
        std::error_code error;
        // remove returns false without an error when the file was already gone, so that case is
        // reported as well.
        if (!fs::remove(*currentConfFilePath_, error) || error)
            sink_.showAlert("error_deleting_file", {});
    }
    loadConfigFile(fallbackDefault, false);
}

void KeyBindingPaneModel::showConfFileAction() {
    if (currentConfFilePath_) sink_.reveal(*currentConfFilePath_);
}

void KeyBindingPaneModel::importConfigBtnAction() {
    sink_.chooseFileToImport("Select Config File to Import", [this](const std::string& chosen) {
        fs::path source(chosen);
        std::string fileName = source.filename().string();
        constexpr std::string_view extension = ".conf";
        // The length is tested first because the subtraction is unsigned: for "a.c", 3 - 5 would
        // wrap to a huge offset and compare would throw. The match is case-sensitive, and other
        // files are ignored without an alert.
        if (fileName.size() < extension.size() ||
            fileName.compare(fileName.size() - extension.size(), extension.size(), extension) !=
                0) {
            return;
        }
        std::error_code error;
        fs::copy_file(source, registry_.userFolder() / fileName, fs::copy_options::none, error);
        if (error) {
            sink_.showAlert("config.cannot_create", {error.message()});
            return;
        }
        // Strips the extension: "shared.conf" has 11 characters, and the first 11 - 5 = 6 give the
        // name "shared".
        loadConfigFile(fileName.substr(0, fileName.size() - extension.size()), false);
    });
}

}  // namespace mirl
