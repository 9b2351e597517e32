#pragma once

#include <functional>
#include <memory>
#include <string>

#include "key-bindings/key_binding_pane_model.h"
#include "key-bindings/key_binding_pane_sink.h"
#include "settings/preference_view_controller.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QTableWidget;

namespace mirl {

class KeyMappingTableModel;

// The key-bindings pane: the input configurations with their file actions
// beside the bindings of the loaded one, shown raw or readable, added,
// removed and edited through the binding editor or in place. Every edit is
// saved to the file and applied to all players at once.
class PrefKeyBindingViewController : public PreferenceViewController, public KeyBindingPaneSink {
  public:
    using Completion = std::function<void(const std::string& key, const std::string& action)>;

    PrefKeyBindingViewController();
    ~PrefKeyBindingViewController() override;

    QString preferenceTabTitle() const override;
    QIcon preferenceTabImage() const override;
    bool preferenceContentIsScrollable() const override { return false; }

    KeyBindingPaneModel& model() { return *model_; }
    QTableWidget& confTableView() const { return *confTableView_; }
    QTableView& kbTableView() const { return *kbTableView_; }
    QPushButton& addKmBtn() const { return *addKmBtn_; }
    QPushButton& removeKmBtn() const { return *removeKmBtn_; }
    QPushButton& deleteConfFileBtn() const { return *deleteConfFileBtn_; }
    QLabel& configHintLabel() const { return *configHintLabel_; }
    QLineEdit& keyMappingSearchField() const { return *keyMappingSearchField_; }

    void addKeyMappingBtnAction();
    void removeKeyMappingBtnAction();
    void editRow();
    void displayRawValueAction();

    // Shows the binding editor; `ok` gets the escaped key and the action.
    std::function<void(const std::string& key, const std::string& action, Completion ok)>
        showKeyBindingPanel;
    // The name prompt; the default is the application's prompt sheet.
    std::function<void(const std::string& key, std::function<NameCheck(const std::string&)> check,
                       std::function<void(const std::string&)> done)>
        prompter;

    // KeyBindingPaneSink
    void showAlert(const std::string& key, const std::vector<std::string>& arguments) override;
    void prompt(const std::string& key, std::function<NameCheck(const std::string&)> check,
                std::function<void(const std::string&)> done) override;
    void ask(const std::string& key, std::function<void(bool ok)> answered) override;
    void chooseFileToImport(const std::string& title,
                            std::function<void(const std::string& path)> chosen) override;
    void reveal(const std::string& path) override;
    void reloadConfigTable() override;
    void selectConfigRow(std::size_t row) override;
    void bindingsReplaced() override;
    void editStateChanged(bool editable) override;

  protected:
    void loadView(QWidget& root) override;
    void viewDidLoad() override;

  private:
    void openBindingPanel(const std::string& key, const std::string& action, Completion ok);
    void updateRemoveButton();
    std::vector<std::size_t> selectedRows() const;

    std::unique_ptr<KeyBindingPaneModel> model_;
    std::unique_ptr<KeyMappingTableModel> tableModel_;
    QSortFilterProxyModel* filter_ = nullptr;
    QTableWidget* confTableView_ = nullptr;
    QTableView* kbTableView_ = nullptr;
    QLabel* configHintLabel_ = nullptr;
    QPushButton* addKmBtn_ = nullptr;
    QPushButton* removeKmBtn_ = nullptr;
    QPushButton* showConfFileBtn_ = nullptr;
    QPushButton* deleteConfFileBtn_ = nullptr;
    QPushButton* newConfigBtn_ = nullptr;
    QPushButton* duplicateConfigBtn_ = nullptr;
    QCheckBox* useMediaKeysButton_ = nullptr;
    QLineEdit* keyMappingSearchField_ = nullptr;
    bool selectingFromModel_ = false;
};

}  // namespace mirl
