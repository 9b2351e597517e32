/*
 * Builds the application's alerts, questions, prompts and pickers from localized text. Given a
 * sheet window, a dialog opens on it and the call returns at once, with the answer coming through
 * a callback. Without one, the message boxes and the prompt block until they close, while the open
 * panel and the font picker are merely shown. The font picker and the switching of menus come from
 * hooks that other code registers. The two install functions route alerts raised elsewhere onto
 * the main thread and into showAlert.
 */
#include "foundation/ui/utility_alerts.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QMimeDatabase>
#include <QPushButton>
#include <QStringList>
#include <QThread>
#include <QVBoxLayout>
#include <memory>

#include "foundation/localization.h"
#include "foundation/lock.h"
#include "foundation/logger.h"
#include "foundation/settings_access.h"
#include "foundation/ui/plain_text.h"

namespace mirl::Utility {

namespace {

// Either hook may be unset; an empty function tests false, and the code that uses them checks for
// that.
struct Hooks {
    std::function<FontPicker*()> fontPicker;
    std::function<void(bool)> menuEnabler;
};

Atomic<Hooks>& hooks() {
    // Created on first use and never destroyed, so the hooks can still be reached while other
    // statics are torn down at exit.
    static auto& instance = *new Atomic<Hooks>();
    return instance;
}

QString q(const std::string& text) { return QString::fromStdString(text); }

std::string localized(const std::string& key, const std::optional<std::string>& comment,
                      const Arguments& arguments) {
    std::string text = Localization::string(key, comment);
    // Without arguments the text is returned unformatted; an empty list still goes through format.
    return arguments ? Localization::format(text, *arguments) : text;
}

void setMenusEnabled(bool enabled) {
    // The hook is copied out first, so registering another one during the call does not pull this
    // one away.
    auto enabler = hooks().get().menuEnabler;
    if (enabler) enabler(enabled);
}

// Runs the box modal, or as a sheet with `done` called when it closes.
void present(QMessageBox* box, QWidget* sheetWindow, std::function<void(int)> done) {
    // On both paths `done` runs while the box still exists, which callers rely on to read the
    // clicked button or the check box. A sheet's deletion is deferred until after `finished`, and
    // the modal box is deleted by hand after `done`.
    if (sheetWindow) {
        box->setWindowModality(Qt::WindowModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(box, &QMessageBox::finished, box, [done](int result) { done(result); });
        box->open();
    } else {
        int result = box->exec();
        done(result);
        delete box;
    }
}

int responseOf(QMessageBox* box, QAbstractButton* first) {
    // Whatever is not the first button counts as the second, including a box closed with Escape.
    return box->clickedButton() == first ? kFirstButtonReturn : kSecondButtonReturn;
}

}  // namespace

void showAlert(const std::string& key, const std::optional<std::string>& comment,
               const Arguments& arguments, AlertStyle style, QWidget* sheetWindow,
               const std::optional<std::string>& suppressionKey, bool disableMenus,
               const std::optional<std::string>& detail) {
    // A suppressed alert leaves before anything is built, so it does not touch the menus either.
    if (suppressionKey && settings_access::boolSetting(*suppressionKey, false)) return;
    auto* box = new QMessageBox(sheetWindow);
    QCheckBox* suppression = nullptr;
    if (suppressionKey) {
        suppression = new QCheckBox(QObject::tr("Do not show this message again"));
        // The box takes ownership of the check box, so the pointer is good only as long as the box
        // is.
        box->setCheckBox(suppression);
    }
    // The style supplies the headline; the message itself goes below it as informative text.
    switch (style) {
        case AlertStyle::warning:
            box->setText(q(Localization::string("alert.title_warning", "Warning")));
            box->setIcon(QMessageBox::Warning);
            break;
        case AlertStyle::informational:
            box->setText(q(Localization::string("alert.title_info", "Information")));
            box->setIcon(QMessageBox::Information);
            break;
        case AlertStyle::critical:
            box->setText(q(Localization::string("alert.title_error", "Error")));
            box->setIcon(QMessageBox::Critical);
            break;
    }
    box->setWindowTitle(box->text());
    // The key "fatal_error" looks up "alert.fatal_error". Missing arguments become an empty list,
    // so this text is always formatted.
    std::string message =
        localized("alert." + key, comment, arguments.value_or(std::vector<std::string>{}));
    // Added after formatting, so format marks inside the detail are shown as they are.
    if (detail && !detail->empty()) message += "\n\n" + *detail;
    setPlainInformativeText(box, q(message));
    box->addButton(q(Localization::string("general.ok", "OK")), QMessageBox::AcceptRole);
    // Must come before present, which for a modal box returns only after it has closed and the
    // menus are on again.
    if (disableMenus) setMenusEnabled(false);
    // Captured by value, because a sheet closes after this function has returned.
    present(box, sheetWindow, [=](int) {
        if (disableMenus) setMenusEnabled(true);
        if (suppression && suppression->isChecked()) {
            // The check box exists only when a suppression key was given, so the key can be
            // dereferenced here.
            settings_access::setBoolSetting(*suppressionKey, true);
        }
    });
}

// Without a sheet window the answer is the return value and the callback is not called. With one,
// false comes back at once, whatever the user chooses later, and the callback receives the
// response code.
bool quickAskPanel(const std::string& key, const std::optional<std::string>& titleComment,
                   const std::optional<std::string>& messageComment, const Arguments& titleArgs,
                   const Arguments& messageArgs, QWidget* sheetWindow,
                   std::function<void(int)> callback) {
    auto* box = new QMessageBox(sheetWindow);
    setPlainText(box, q(localized("alert." + key + ".title", titleComment, titleArgs)));
    box->setWindowTitle(box->text());
    setPlainInformativeText(box,
                            q(localized("alert." + key + ".message", messageComment, messageArgs)));
    QPushButton* ok =
        box->addButton(q(Localization::string("general.ok", "OK")), QMessageBox::AcceptRole);
    box->addButton(q(Localization::string("general.cancel", "Cancel")), QMessageBox::RejectRole);
    box->setDefaultButton(ok);
    // Shared rather than a plain local, since a sheet's handler outlives this call. A modal box
    // writes it before present returns.
    auto confirmed = std::make_shared<bool>(false);
    present(box, sheetWindow, [confirmed, box, ok, sheetWindow, callback](int) {
        int response = responseOf(box, ok);
        if (sheetWindow) {
            if (callback) callback(response);
        } else {
            *confirmed = response == kFirstButtonReturn;
        }
    });
    return sheetWindow ? false : *confirmed;
}

// Unlike the question panel, this one calls the callback on both paths, and only when the prompt
// is accepted. The return value tells acceptance from cancelling only without a sheet window.
bool quickPromptPanel(const std::string& key, const std::optional<std::string>& titleComment,
                      const std::optional<std::string>& messageComment,
                      const std::optional<std::string>& inputValue,
                      std::function<ValidationResult(const std::string&)> validator,
                      QWidget* sheetWindow, std::function<void(const std::string&)> callback) {
    auto* dialog = new QDialog(sheetWindow);
    dialog->setObjectName("mirlPromptPanel");
    std::string title = Localization::string("alert." + key + ".title", titleComment);
    dialog->setWindowTitle(q(title));
    auto* layout = new QVBoxLayout(dialog);
    auto* titleLabel = new QLabel(q(title));
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    layout->addWidget(titleLabel);
    layout->addWidget(
        new QLabel(q(Localization::string("alert." + key + ".message", messageComment))));
    auto* field = new QLineEdit;
    field->setMinimumWidth(240);
    if (inputValue) field->setText(q(*inputValue));
    layout->addWidget(field);
    QLabel* status = nullptr;
    // The status line exists only with a validator; the validating code below relies on it.
    if (validator) {
        status = new QLabel;
        showAsPlainText(status);
        status->setObjectName("mirlPromptStatus");
        QFont small = status->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        status->setFont(small);
        status->setForegroundRole(QPalette::PlaceholderText);
        layout->addWidget(status);
    }
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(q(Localization::string("general.ok", "OK")),
                                         QDialogButtonBox::AcceptRole);
    buttons->addButton(q(Localization::string("general.cancel", "Cancel")),
                       QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    if (validator) {
        auto validate = [validator, field, ok, status] {
            ValidationResult result = validator(field->text().toStdString());
            // While OK is disabled, Return in the field does not accept the dialog either, since
            // OK is the default button.
            ok->setEnabled(result.kind == ValidationResult::Kind::ok);
            switch (result.kind) {
                case ValidationResult::Kind::ok:
                    status->clear();
                    break;
                case ValidationResult::Kind::valueIsEmpty:
                    status->setText(
                        q(Localization::string("input.value_is_empty", "Value is empty.")));
                    break;
                case ValidationResult::Kind::valueAlreadyExists:
                    status->setText(
                        q(Localization::string("input.already_exists", "Value already exists.")));
                    break;
                case ValidationResult::Kind::custom:
                    status->setText(q(result.message));
                    break;
            }
        };
        QObject::connect(field, &QLineEdit::textChanged, dialog, validate);
        // The initial text was set before the connection, so it needs one run by hand. Without an
        // input value the validator first sees an empty string.
        validate();
    }
    field->setFocus();
    if (sheetWindow) {
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The dialog is still alive when `accepted` is emitted, so the field can be read.
        QObject::connect(dialog, &QDialog::accepted, dialog, [field, callback] {
            if (callback) callback(field->text().toStdString());
        });
        dialog->open();
        return false;
    }
    bool accepted = dialog->exec() == QDialog::Accepted;
    // The field belongs to the dialog, so its text is copied out before the deletion. The callback
    // then runs with the prompt already gone.
    std::string text = field->text().toStdString();
    delete dialog;
    if (accepted && callback) callback(text);
    return accepted;
}

// Returns without waiting, with or without a sheet window. Cancelling closes the panel without
// calling the callback.
void quickOpenPanel(const std::string& title, bool chooseDir,
                    const std::optional<std::filesystem::path>& dir, QWidget* sheetWindow,
                    const std::optional<std::vector<std::string>>& allowedFileTypes,
                    std::function<void(const std::filesystem::path&)> callback) {
    auto* panel = new QFileDialog(sheetWindow, q(title));
    panel->setObjectName("mirlOpenPanel");
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // The same dialog on every desktop, and one that works without a portal.
    panel->setOption(QFileDialog::DontUseNativeDialog, true);
    panel->setOption(QFileDialog::ReadOnly, true);  // no folder creation
    panel->setFileMode(chooseDir ? QFileDialog::Directory : QFileDialog::ExistingFile);
    panel->setOption(QFileDialog::ShowDirsOnly, chooseDir);
    if (!chooseDir && allowedFileTypes) {
        QMimeDatabase types;
        QStringList patterns;
        for (const auto& extension : *allowedFileTypes) {
            // Matching by extension needs only a name, so the made-up "file.png" does not have to
            // exist.
            QMimeType type =
                types.mimeTypeForFile("file." + q(extension), QMimeDatabase::MatchExtension);
            // An extension the database does not know gets the default type and is dropped: "png"
            // and "jpg" give "*.png *.jpg".
            if (!type.isDefault()) patterns << "*." + q(extension);
        }
        // When no extension is known, no filter is set and files of all types can be chosen.
        if (!patterns.isEmpty()) panel->setNameFilter(patterns.join(' '));
    }
    if (dir) panel->setDirectory(q(dir->string()));
    if (sheetWindow) panel->setWindowModality(Qt::WindowModal);
    QObject::connect(panel, &QFileDialog::fileSelected, panel, [callback](const QString& file) {
        if (!file.isEmpty() && callback) callback(std::filesystem::path(file.toStdString()));
    });
    if (sheetWindow) {
        panel->open();
    } else {
        panel->show();
    }
}

void setFontPickerProvider(std::function<FontPicker*()> provider) {
    hooks().withLock([&](Hooks& h) { h.fontPicker = std::move(provider); });
}

// If there is no provider, or it returns null, an error is logged and the callback is never
// called.
void quickFontPickerWindow(const std::optional<std::string>& selecting, QWidget* sheetWindow,
                           std::function<void(const std::optional<std::string>&)> callback) {
    auto provider = hooks().get().fontPicker;
    FontPicker* picker = provider ? provider() : nullptr;
    if (!picker) {
        Logger::log("No font picker is available", Logger::Level::error);
        return;
    }
    picker->ensureWindowLoaded();
    // Without a name the picker is not told to select anything.
    if (selecting) picker->select(*selecting);
    // Set before the window is shown, so a choice cannot come before its callback.
    picker->setFinishedPicking(std::move(callback));
    QWidget* window = picker->window();
    if (!window) return;
    if (sheetWindow) {
        // The Dialog flag keeps this a window of its own; a bare setParent would embed it in the
        // sheet window. Reparenting also hides it, so show has to follow.
        window->setParent(sheetWindow, Qt::Dialog);
        window->setWindowModality(Qt::WindowModal);
    }
    window->show();
    window->raise();
}

void setMenuEnabler(std::function<void(bool)> enabler) {
    hooks().withLock([&](Hooks& h) { h.menuEnabler = std::move(enabler); });
}

void installAlertPresenter() {
    setAlertPresenter([](const std::string& key, const std::vector<std::string>& arguments) {
        // Before the application exists, or after it has gone, there is no event loop to show an
        // alert, so it is dropped.
        if (!qApp) return;
        // The alert may be raised on any thread, so copies of its key and arguments are queued to
        // the application's thread. Even a caller on that thread carries on without waiting for
        // the modal box.
        QMetaObject::invokeMethod(
            qApp,
            [key, arguments] { showAlert(key, std::nullopt, arguments, AlertStyle::critical); },
            Qt::QueuedConnection);
    });
}

QIcon icon(const std::filesystem::path& forURL) {
    // Only the file name is matched, so the file need not exist and is not opened.
    QMimeType type = QMimeDatabase().mimeTypeForFile(q(forURL.filename().string()),
                                                     QMimeDatabase::MatchExtension);
    // Goes from the specific icon to the generic one: for a PNG, "image-png" and then
    // "image-x-generic".
    QIcon themed = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (!themed.isNull()) return themed;
    return QIcon::fromTheme("text-x-generic");
}

void installFatalAlertHandler() {
    Logger::setFatalAlertHandler([](const std::string& message) {
        if (!qApp) return;
        // Queued on the main thread, as the stop does not wait for it: the
        // alert shows only when the main thread runs it before the exit.
        QMetaObject::invokeMethod(
            qApp,
            [message] {
                // The message fills in the localized "alert.fatal_error" text as its one argument.
                showAlert("fatal_error", std::nullopt, std::vector<std::string>{message},
                          AlertStyle::critical);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace mirl::Utility
