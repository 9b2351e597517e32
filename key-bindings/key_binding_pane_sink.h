#pragma once

// What the key-bindings pane model shows through its window: alerts, the
// name prompt, questions, the open panel, the file manager and the tables.
// Alerts and prompts take the localisation keys of "alert." + key.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace mirl {

class KeyBindingPaneSink {
  public:
    // invalidName: a name that is no plain file name ("/", NUL, "." or "..").
    enum class NameCheck { ok, valueIsEmpty, valueAlreadyExists, invalidName };

    virtual ~KeyBindingPaneSink() = default;

    // A critical alert formatted with the arguments.
    virtual void showAlert(const std::string& key, const std::vector<std::string>& arguments) = 0;
    // A one-line prompt; OK is allowed only while `check` answers ok; `done`
    // gets the text on OK and is not called on Cancel.
    virtual void prompt(const std::string& key, std::function<NameCheck(const std::string&)> check,
                        std::function<void(const std::string&)> done) = 0;
    // An OK/Cancel question; `answered` gets whether OK was chosen.
    virtual void ask(const std::string& key, std::function<void(bool ok)> answered) = 0;
    // Chooses one ".conf" file; `chosen` runs only when the user confirms.
    virtual void chooseFileToImport(const std::string& title,
                                    std::function<void(const std::string& path)> chosen) = 0;
    // Selects the file in a file-manager window.
    virtual void reveal(const std::string& path) = 0;

    // The configuration table's rows changed; then the row to select.
    virtual void reloadConfigTable() = 0;
    virtual void selectConfigRow(std::size_t row) = 0;
    // The bindings were replaced (their table reloads, nothing selected).
    virtual void bindingsReplaced() = 0;
    // The edit state: whether the loaded configuration may be edited.
    virtual void editStateChanged(bool editable) = 0;
};

}  // namespace mirl
