/*
 * Shows a list of key binding configurations beside a searchable table of the bindings in the
 * selected one. The controller owns the widgets' wiring, while a pane model holds the
 * configurations and bindings and calls back through the sink methods at the end to show prompts,
 * refill tables and switch editing on or off. Changes made through the buttons or the panel go
 * into the model's mappings, then the table is reloaded, then a notification is posted, in that
 * order. The widgets must exist before the model's viewDidLoad runs, because those callbacks use
 * them.
 */
#include "settings/pref_key_binding_view_controller.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "foundation/info_dictionary.h"
#include "foundation/localization.h"
#include "foundation/notification_center.h"
#include "foundation/notification_names.h"
#include "foundation/ui/utility_alerts.h"
#include "foundation/ui/web_page_opener.h"
#include "key-bindings/key_code_helper.h"
#include "player/player_core.h"
#include "preferences/preference.h"
#include "settings/key_mapping_table_model.h"
#include "settings/key_record_view.h"
#include "settings/key_record_view_controller.h"
#include "settings/preference_controls.h"

namespace mirl {

namespace {

using PreferenceControls::text;
using Key = Preference::Key;

// Titles such as "+" say nothing to a screen reader, so an accessible name can be given; it also
// serves as the tooltip. Without one, the title alone is used.
QPushButton* button(const QString& title, const QString& accessibleName = {}) {
    auto* made = new QPushButton(title);
    if (!accessibleName.isEmpty()) {
        made->setAccessibleName(accessibleName);
        made->setToolTip(accessibleName);
    }
    return made;
}

// Translates the model's verdict on a name into the form the prompt panel expects. Only
// invalidName carries its own message; the empty and duplicate cases use the ready-made results.
Utility::ValidationResult validation(KeyBindingPaneSink::NameCheck check) {
    switch (check) {
        case KeyBindingPaneSink::NameCheck::ok:
            return Utility::ValidationResult::ok();
        case KeyBindingPaneSink::NameCheck::valueIsEmpty:
            return Utility::ValidationResult::valueIsEmpty();
        case KeyBindingPaneSink::NameCheck::valueAlreadyExists:
            return Utility::ValidationResult::valueAlreadyExists();
        case KeyBindingPaneSink::NameCheck::invalidName:
            return Utility::ValidationResult::custom(Localization::string(
                "input.invalid_name", "A name cannot contain \"/\", or be \".\" or \"..\"."));
    }
    // Reached only by a value outside the cases above; it keeps every path returning a result.
    return Utility::ValidationResult::ok();
}

// To be called after the mappings have changed and the table has been reloaded, so that observers
// find both up to date.
void postChanged() {
    NotificationCenter::defaultCenter()->post(notification_names::mirlKeyBindingChanged());
}

}  // namespace

// The panel and the prompt are hooks with defaults, so other code can replace them without
// touching the actions that use them. The model gets this object as its sink before any widget
// exists; nothing may make it call back into the widgets until loadView is done.
PrefKeyBindingViewController::PrefKeyBindingViewController() {
    showKeyBindingPanel = [this](const std::string& key, const std::string& action, Completion ok) {
        openBindingPanel(key, action, std::move(ok));
    };
    prompter = [this](const std::string& key, std::function<NameCheck(const std::string&)> check,
                      std::function<void(const std::string&)> done) {
        Utility::quickPromptPanel(
            key, std::nullopt, std::nullopt, std::nullopt,
            [check](const std::string& name) { return validation(check(name)); }, window(),
            std::move(done));
    };
    model_ = std::make_unique<KeyBindingPaneModel>(
        *this,
        [](const std::vector<KeyMapping>& bindings) { PlayerCore::setKeyBindings(bindings); });
}

PrefKeyBindingViewController::~PrefKeyBindingViewController() = default;

QString PrefKeyBindingViewController::preferenceTabTitle() const {
    return text("preference.keybindings", "Key Bindings");
}

QIcon PrefKeyBindingViewController::preferenceTabImage() const {
    return makeSymbol("keyboard.badge.ellipsis", "pref_kb");
}

void PrefKeyBindingViewController::loadView(QWidget& root) {
    auto* column = new QVBoxLayout(&root);
    column->setContentsMargins(0, 0, 0, 0);
    auto* lists = new QHBoxLayout();
    // The stretch factors split the width 1 to 2 between the configurations and the bindings; the
    // hint and the media key box stay below at their own height.
    column->addLayout(lists, 1);

    auto* configs = new QVBoxLayout();
    confTableView_ = new QTableWidget(0, 1);
    confTableView_->setObjectName("confTableView");
    confTableView_->horizontalHeader()->hide();
    confTableView_->verticalHeader()->hide();
    confTableView_->horizontalHeader()->setStretchLastSection(true);
    confTableView_->setSelectionMode(QAbstractItemView::SingleSelection);
    confTableView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Double clicks on this table are handled by the model through cellDoubleClicked, so the cells
    // must not open an editor of their own.
    confTableView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    confTableView_->setAccessibleName(
        text("keymapping.configurations", "Key binding configurations"));
    confTableView_->setMinimumHeight(300);
    configs->addWidget(confTableView_, 1);
    auto* fileButtons = new QHBoxLayout();
    newConfigBtn_ =
        button(text("keymapping.new", "New"), text("keymapping.new_config", "New configuration"));
    duplicateConfigBtn_ = button(text("keymapping.duplicate", "Duplicate"));
    deleteConfFileBtn_ = button(text("keymapping.delete", "Delete"),
                                text("keymapping.delete_config", "Delete configuration"));
    fileButtons->addWidget(newConfigBtn_);
    fileButtons->addWidget(duplicateConfigBtn_);
    fileButtons->addWidget(deleteConfFileBtn_);
    configs->addLayout(fileButtons);
    auto* moreButtons = new QHBoxLayout();
    auto* importButton = button(text("keymapping.import", "Import…"));
    showConfFileBtn_ = button(text("keymapping.reveal", "Show File"));
    showConfFileBtn_->setToolTip(text("keymapping.reveal_tooltip", "Show in File Manager"));
    moreButtons->addWidget(importButton);
    moreButtons->addWidget(showConfFileBtn_);
    configs->addLayout(moreButtons);
    lists->addLayout(configs, 1);

    auto* bindings = new QVBoxLayout();
    keyMappingSearchField_ = new QLineEdit();
    keyMappingSearchField_->setObjectName("keyMappingSearchField");
    keyMappingSearchField_->setPlaceholderText(text("keymapping.search", "Search key bindings"));
    keyMappingSearchField_->setAccessibleName(text("keymapping.search", "Search key bindings"));
    keyMappingSearchField_->setClearButtonEnabled(true);
    bindings->addWidget(keyMappingSearchField_);
    kbTableView_ = new QTableView();
    kbTableView_->setObjectName("kbTableView");
    kbTableView_->setAccessibleName(text("keymapping.bindings", "Key bindings"));
    kbTableView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    kbTableView_->verticalHeader()->hide();
    kbTableView_->horizontalHeader()->setStretchLastSection(true);
    kbTableView_->setMinimumHeight(300);
    bindings->addWidget(kbTableView_, 1);
    auto* bindingButtons = new QHBoxLayout();
    addKmBtn_ = button("+", text("keymapping.add", "Add key binding"));
    removeKmBtn_ = button("−", text("keymapping.remove", "Remove key binding"));
    addKmBtn_->setFixedWidth(32);
    removeKmBtn_->setFixedWidth(32);
    bindingButtons->addWidget(addKmBtn_);
    bindingButtons->addWidget(removeKmBtn_);
    bindingButtons->addStretch(1);
    auto* rawValues = PreferenceControls::checkBox(
        text("keymapping.display_raw", "Show raw values"), Key::displayKeyBindingRawValues);
    bindingButtons->addWidget(rawValues);
    auto* help = button("?");
    help->setFixedWidth(32);
    bindingButtons->addWidget(help);
    bindings->addLayout(bindingButtons);
    lists->addLayout(bindings, 2);

    configHintLabel_ = new QLabel();
    configHintLabel_->setObjectName("configHintLabel");
    configHintLabel_->setWordWrap(true);
    column->addWidget(configHintLabel_);
    useMediaKeysButton_ = PreferenceControls::checkBox(
        text("preference.system_media_control", "Use system media control"), Key::useMediaKeys);
    column->addWidget(useMediaKeysButton_);

    tableModel_ = std::make_unique<KeyMappingTableModel>(model_->mappings());
    // Asked anew on each call instead of being stored, so switching to another configuration takes
    // effect at once.
    tableModel_->editable = [this] { return model_->shouldEnableEdit(); };
    // Gives the table model a way to report a change it could not accept; the problem text becomes
    // the argument of the alert.
    tableModel_->refused = [this](const std::string& problem) {
        Utility::showAlert("config.cannot_write_binding", std::nullopt,
                           std::vector<std::string>{problem}, Utility::AlertStyle::critical,
                           window());
    };
    // Sits between the table model and the view. From here on a row number in the view is not an
    // index into the mappings, and selectedRows has to translate it.
    filter_ = new QSortFilterProxyModel(&root);
    filter_->setSourceModel(tableModel_.get());
    // Column -1 makes the search look at every column, so typed text can match the key as well as
    // the action.
    filter_->setFilterKeyColumn(-1);
    filter_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    kbTableView_->setModel(filter_);

    // A fixed string is matched literally: typing "." finds a dot, not any character. An empty
    // field lets all rows through again.
    QObject::connect(keyMappingSearchField_, &QLineEdit::textChanged, filter_,
                     [this](const QString& typed) { filter_->setFilterFixedString(typed); });
    // Must come after setModel, which gives the view a new selection model; a connection to the
    // earlier one would never report a selection here.
    QObject::connect(kbTableView_->selectionModel(), &QItemSelectionModel::selectionChanged,
                     kbTableView_, [this] { updateRemoveButton(); });
    QObject::connect(kbTableView_, &QTableView::doubleClicked, kbTableView_, [this] {
        // With raw values shown the panel stays closed, which leaves the double click to the
        // view's own editing.
        if (!Preference::boolValue(Key::displayKeyBindingRawValues)) editRow();
    });
    QObject::connect(rawValues, &QCheckBox::toggled, rawValues,
                     [this] { displayRawValueAction(); });
    QObject::connect(confTableView_, &QTableWidget::itemSelectionChanged, confTableView_, [this] {
        // Selection changes caused by reloadConfigTable and selectConfigRow come from the model
        // itself. Passing them back would report its own update to it as a choice by the user.
        if (selectingFromModel_) return;
        const auto rows = confTableView_->selectionModel()->selectedRows();
        // Stays empty when nothing is selected, so the model can tell that apart from row 0.
        std::optional<std::size_t> row;
        if (!rows.isEmpty()) row = static_cast<std::size_t>(rows.first().row());
        model_->configTableSelectionDidChange(row);
        updateRemoveButton();
    });
    QObject::connect(confTableView_, &QTableWidget::cellDoubleClicked, confTableView_,
                     [this] { model_->configFileListDoubleAction(); });
    QObject::connect(addKmBtn_, &QPushButton::clicked, addKmBtn_,
                     [this] { addKeyMappingBtnAction(); });
    QObject::connect(removeKmBtn_, &QPushButton::clicked, removeKmBtn_,
                     [this] { removeKeyMappingBtnAction(); });
    QObject::connect(newConfigBtn_, &QPushButton::clicked, newConfigBtn_,
                     [this] { model_->newConfFileAction(); });
    QObject::connect(duplicateConfigBtn_, &QPushButton::clicked, duplicateConfigBtn_,
                     [this] { model_->duplicateConfFileAction(); });
    QObject::connect(deleteConfFileBtn_, &QPushButton::clicked, deleteConfFileBtn_,
                     [this] { model_->deleteConfFileAction(); });
    QObject::connect(showConfFileBtn_, &QPushButton::clicked, showConfFileBtn_,
                     [this] { model_->showConfFileAction(); });
    QObject::connect(importButton, &QPushButton::clicked, importButton,
                     [this] { model_->importConfigBtnAction(); });
    // Without a site for this build there is no help page to open.
    const auto helpPage = InfoDictionary::shared().websitePageURL("Manage-Key-Bindings");
    if (!helpPage) help->hide();
    if (helpPage) {
        QObject::connect(help, &QPushButton::clicked, help,
                         [page = *helpPage] { openWebPage(page); });
    }
}

// The button is disabled first because nothing is selected yet. The model starts last, since its
// callbacks fill the tables and set the buttons made in loadView.
void PrefKeyBindingViewController::viewDidLoad() {
    PreferenceViewController::viewDidLoad();
    removeKmBtn_->setEnabled(false);
    model_->viewDidLoad();
}

// The panel opens with an empty key and action, and the lambda runs only once the user confirms.
// An empty key or action then leaves the list unchanged.
void PrefKeyBindingViewController::addKeyMappingBtnAction() {
    showKeyBindingPanel("", "", [this](const std::string& key, const std::string& action) {
        if (key.empty() || action.empty()) return;
        // The mapping starts with an empty action, and setRawAction then fills it from the typed
        // text, the same way editRow applies a change.
        KeyMapping mapping(key, "", false, std::nullopt);
        mapping.setRawAction(action);
        model_->mappings().push_back(std::move(mapping));
        tableModel_->reload();
        // The new mapping was appended, so its row is at the end and may be out of sight.
        kbTableView_->scrollToBottom();
        postChanged();
    });
}

void PrefKeyBindingViewController::removeKeyMappingBtnAction() {
    std::vector<std::size_t> rows = selectedRows();
    if (rows.empty()) return;
    // Sorting through reverse iterators puts the highest row first. For rows 1 and 3, erasing 3
    // leaves row 1 where it was; erasing 1 first would move the old row 3 to 2, and the second
    // erase would hit the wrong mapping.
    std::sort(rows.rbegin(), rows.rend());
    auto& mappings = model_->mappings();
    for (std::size_t row : rows)
        mappings.erase(mappings.begin() + static_cast<std::ptrdiff_t>(row));
    tableModel_->reload();
    postChanged();
}

void PrefKeyBindingViewController::editRow() {
    // A double click can arrive while the configuration is read-only, since the table itself stays
    // enabled; the user is then told to duplicate it.
    if (!model_->shouldEnableEdit()) {
        Utility::showAlert("duplicate_config", std::nullopt, std::nullopt,
                           Utility::AlertStyle::critical, window());
        return;
    }
    const std::vector<std::size_t> rows = selectedRows();
    if (rows.empty()) return;
    // With several rows selected, the one with the lowest index in the mappings is edited.
    const std::size_t row = rows.front();
    const KeyMapping& mapping = model_->mappings()[row];
    showKeyBindingPanel(mapping.rawKey(), mapping.readableAction(),
                        [this, row](const std::string& key, const std::string& action) {
                            if (key.empty() || action.empty()) return;
                            // The list may have become shorter while the panel was open, so the
                            // row is checked again before use.
                            if (row >= model_->mappings().size()) return;
                            KeyMapping& edited = model_->mappings()[row];
                            edited.setRawKey(key);
                            edited.setRawAction(action);
                            tableModel_->reload();
                            postChanged();
                        });
}

// Only the way the values are displayed changes, so the table is reloaded without posting a
// notification.
void PrefKeyBindingViewController::displayRawValueAction() { tableModel_->reload(); }

// Returns indices into the mappings, in ascending order. If the search leaves rows 2, 5 and 7
// visible, selecting the second visible row yields 5.
std::vector<std::size_t> PrefKeyBindingViewController::selectedRows() const {
    std::vector<std::size_t> rows;
    for (const QModelIndex& index : kbTableView_->selectionModel()->selectedRows()) {
        rows.push_back(static_cast<std::size_t>(filter_->mapToSource(index).row()));
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void PrefKeyBindingViewController::updateRemoveButton() {
    // While a configuration is loading the button keeps its state, since the edit state and the
    // selection may not belong together yet.
    if (model_->isLoadingConfig()) return;
    removeKmBtn_->setEnabled(model_->shouldEnableEdit() &&
                             kbTableView_->selectionModel()->hasSelection());
}

// Returns as soon as the dialog is open; the result arrives later through ok, which is not called
// on cancel. The dialog deletes itself when closed, and the editor goes with it as its child.
void PrefKeyBindingViewController::openBindingPanel(const std::string& key,
                                                    const std::string& action, Completion ok) {
    auto* dialog = new QDialog(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(text("keymapping.title", "Key Mapping"));
    auto* column = new QVBoxLayout(dialog);
    column->addWidget(new QLabel(text("keymapping.message", "Press any key to record.")));
    auto* editor = new KeyRecordViewController();
    editor->setKeyCode(key);
    editor->setAction(action);
    column->addWidget(editor);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(text("general.ok", "OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(text("general.cancel", "Cancel"));
    QPushButton* okButton = buttons->button(QDialogButtonBox::Ok);
    // The editor got its key and action before the hook is set, so the first state has to be read
    // here; after that readyChanged keeps the button in step.
    okButton->setEnabled(editor->ready());
    editor->readyChanged = [okButton](bool ready) { okButton->setEnabled(ready); };
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog, editor, ok] {
        // Both values are read before the dialog is accepted, because closing it marks it and its
        // editor for deletion. The callback runs last, so an alert it might show doesn't appear
        // over the open panel.
        const std::string recorded = KeyCodeHelper::escapeReservedPlaybackKeys(editor->keyCode());
        const std::string typed = editor->action();
        dialog->accept();
        ok(recorded, typed);
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    dialog->open();
    // Focus goes to the recording field once the dialog is open, so the first key press is
    // recorded without a click.
    editor->keyRecordView().setFocus();
}

void PrefKeyBindingViewController::showAlert(const std::string& key,
                                             const std::vector<std::string>& arguments) {
    Utility::showAlert(key, std::nullopt, arguments, Utility::AlertStyle::critical, window());
}

void PrefKeyBindingViewController::prompt(const std::string& key,
                                          std::function<NameCheck(const std::string&)> check,
                                          std::function<void(const std::string&)> done) {
    prompter(key, std::move(check), std::move(done));
}

void PrefKeyBindingViewController::ask(const std::string& key,
                                       std::function<void(bool ok)> answered) {
    // Only the first button counts as agreement; any other response is passed on as false.
    Utility::quickAskPanel(
        key, std::nullopt, std::nullopt, std::nullopt, std::nullopt, window(),
        [answered](int response) { answered(response == Utility::kFirstButtonReturn); });
}

void PrefKeyBindingViewController::chooseFileToImport(
    const std::string& title, std::function<void(const std::string& path)> chosen) {
    Utility::quickOpenPanel(title, false, std::nullopt, window(), std::vector<std::string>{"conf"},
                            [chosen](const std::filesystem::path& path) { chosen(path.string()); });
}

void PrefKeyBindingViewController::reveal(const std::string& path) {
    // File managers differ in how they select a file; the folder opens.
    QDesktopServices::openUrl(QUrl::fromLocalFile(
        QString::fromStdString(std::filesystem::path(path).parent_path().string())));
}

void PrefKeyBindingViewController::reloadConfigTable() {
    // The flag covers the whole refill, because clearing rows can change the selection. Going from
    // five rows to four with the last one selected would otherwise tell the model that the user
    // had dropped the selection.
    selectingFromModel_ = true;
    confTableView_->clearContents();
    confTableView_->setRowCount(static_cast<int>(model_->numberOfRows()));
    for (std::size_t row = 0; row < model_->numberOfRows(); ++row) {
        confTableView_->setItem(
            static_cast<int>(row), 0,
            new QTableWidgetItem(QString::fromStdString(model_->rowValue(row).name)));
    }
    selectingFromModel_ = false;
}

// Only moves the highlight to the model's choice. The guarded handler returns early, so neither
// the model nor the remove button is updated from here.
void PrefKeyBindingViewController::selectConfigRow(std::size_t row) {
    selectingFromModel_ = true;
    confTableView_->selectRow(static_cast<int>(row));
    selectingFromModel_ = false;
}

void PrefKeyBindingViewController::bindingsReplaced() {
    tableModel_->reload();
    // A selection made in the previous bindings must not carry over to the new ones, where
    // "remove" would hit unrelated rows.
    kbTableView_->clearSelection();
}

// The buttons for creating and duplicating a configuration are left alone, so a read-only one can
// still be copied. The hint key ends in "2" when editing is allowed and in "1" when it is not.
void PrefKeyBindingViewController::editStateChanged(bool editable) {
    showConfFileBtn_->setEnabled(editable);
    deleteConfFileBtn_->setEnabled(editable);
    addKmBtn_->setEnabled(editable);
    configHintLabel_->setText(
        text(std::string("preference.key_binding_hint_") + (editable ? "2" : "1"),
             editable ? "Changes are saved to the configuration file at once."
                      : "The default configuration cannot be changed. Duplicate it to make your "
                        "own."));
    // The remove button also depends on the selection, so it is worked out again instead of simply
    // following editable.
    updateRemoveButton();
}

}  // namespace mirl
