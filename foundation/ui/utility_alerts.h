#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/utility_input_configs.h"

// Every error, question and small prompt the application shows, with texts
// from the localisation table. Main thread only. With a sheet window each
// runs window-modal on it and returns at once; without, application-modal.
namespace mirl::Utility {

enum class AlertStyle { warning = 0, informational = 1, critical = 2 };

// The response of the first (confirming) button; the second is 1001.
constexpr int kFirstButtonReturn = 1000;
constexpr int kSecondButtonReturn = 1001;

// A prompt validator's answer for the current text.
struct ValidationResult {
    enum class Kind { custom, ok, valueIsEmpty, valueAlreadyExists };
    Kind kind = Kind::ok;
    std::string message;  // custom only, shown as it is

    static ValidationResult ok() { return {Kind::ok, {}}; }
    static ValidationResult valueIsEmpty() { return {Kind::valueIsEmpty, {}}; }
    static ValidationResult valueAlreadyExists() { return {Kind::valueAlreadyExists, {}}; }
    static ValidationResult custom(std::string text) { return {Kind::custom, std::move(text)}; }
};

using Arguments = std::optional<std::vector<std::string>>;

// Title by style, message "alert." + key formatted with the arguments (also
// without any, so "%%" still becomes "%"), and the detail, when given, in a
// paragraph of its own under it. With a suppression key whose setting is on
// nothing is shown; otherwise the alert offers a box that switches it on.
void showAlert(const std::string& key, const std::optional<std::string>& comment = std::nullopt,
               const Arguments& arguments = std::nullopt, AlertStyle style = AlertStyle::critical,
               QWidget* sheetWindow = nullptr,
               const std::optional<std::string>& suppressionKey = std::nullopt,
               bool disableMenus = false, const std::optional<std::string>& detail = std::nullopt);

// An OK/Cancel question. Modal: whether OK was pressed (the callback is not
// called). As a sheet: false at once; the callback later gets the response.
bool quickAskPanel(const std::string& key,
                   const std::optional<std::string>& titleComment = std::nullopt,
                   const std::optional<std::string>& messageComment = std::nullopt,
                   const Arguments& titleArgs = std::nullopt,
                   const Arguments& messageArgs = std::nullopt, QWidget* sheetWindow = nullptr,
                   std::function<void(int response)> callback = {});

// A one-line text prompt with optional live validation. Modal: true when OK
// was pressed, after the callback got the text. As a sheet: false at once.
bool quickPromptPanel(const std::string& key,
                      const std::optional<std::string>& titleComment = std::nullopt,
                      const std::optional<std::string>& messageComment = std::nullopt,
                      const std::optional<std::string>& inputValue = std::nullopt,
                      std::function<ValidationResult(const std::string&)> validator = {},
                      QWidget* sheetWindow = nullptr,
                      std::function<void(const std::string&)> callback = {});

// Chooses one file (or one folder). The callback runs only when the user
// confirms. Extensions the system knows no type of are dropped; none left
// means every file is allowed.
void quickOpenPanel(const std::string& title, bool chooseDir,
                    const std::optional<std::filesystem::path>& dir, QWidget* sheetWindow,
                    const std::optional<std::vector<std::string>>& allowedFileTypes,
                    std::function<void(const std::filesystem::path&)> callback);

// The application's font picker, provided by the application shell.
class FontPicker {
  public:
    virtual ~FontPicker() = default;
    virtual void ensureWindowLoaded() = 0;
    virtual void select(const std::string& fontName) = 0;
    virtual void setFinishedPicking(
        std::function<void(const std::optional<std::string>&)> done) = 0;
    virtual QWidget* window() = 0;
};
void setFontPickerProvider(std::function<FontPicker*()> provider);
void quickFontPickerWindow(const std::optional<std::string>& selecting, QWidget* sheetWindow,
                           std::function<void(const std::optional<std::string>&)> callback);

// Switches the main menu off while an alert that asks for it is open.
void setMenuEnabler(std::function<void(bool enabled)> enabler);

// Presents getFilePath's alert (and any other core alert) on the main
// thread through showAlert.
void installAlertPresenter();

// The file-type icon of the path's extension, else the generic file icon.
QIcon icon(const std::filesystem::path& forURL);

// Makes the logger's fatal stops show the "fatal_error" alert.
void installFatalAlertHandler();

}  // namespace mirl::Utility
