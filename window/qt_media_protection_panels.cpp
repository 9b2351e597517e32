/*
 * Builds the dialogs for encrypting a video and for restoring it, and reports what the user chose
 * through callbacks. Each request returns as soon as its dialog is open, so the answer arrives
 * later, from the dialog's finished signal. The handlers therefore capture their validators and
 * callbacks by value, not by reference to locals. A cancelled save dialog answers with an empty
 * optional and a cancelled confirmation with false, so the caller hears back either way. The
 * encrypting and restoring themselves are not done here.
 */
#include "window/qt_media_protection_panels.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_protection_panel_validator.h"
#include "encrypted-media/encrypted_media_restoration_panel_validator.h"
#include "foundation/localization.h"
#include "foundation/ui/plain_text.h"
#include "window/validating_save_dialog.h"

namespace mirl {

namespace {

QString text(const char* key, const char* english) {
    return QString::fromStdString(Localization::string(key, english));
}

// A sheet on a visible window; application-modal otherwise.
QWidget* sheetParent(QWidget* window) { return window && window->isVisible() ? window : nullptr; }

// Opens the dialog without waiting for it: open returns at once and the outcome comes through
// finished. The dialog deletes itself on closing, so a caller must connect its handlers before
// this call and must not keep the pointer afterwards.
void present(QDialog* dialog, QWidget* parent) {
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

QLabel* smallLabel(const QString& caption, QWidget* parent) {
    auto* label = new QLabel(parent);
    showAsPlainText(label);
    label->setText(caption);
    QFont font = label->font();
    // Scales the inherited size instead of setting a fixed one, so the label follows the user's
    // font: 10 points become 8.5.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    return label;
}

QLineEdit* passwordField(const char* name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setEchoMode(QLineEdit::Password);
    field->setFixedWidth(420);
    return field;
}

void wipe(QLineEdit* field) {
    field->setText(QString(field->text().size(), QChar(' ')));
    field->clear();
}

void showAlert(const QString& title, const std::string& description, QWidget* window) {
    QWidget* parent = sheetParent(window);
    auto* alert =
        new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, parent);
    alert->setObjectName("mediaProtectionError");
    setPlainInformativeText(alert, QString::fromStdString(description));
    alert->addButton(text("general.ok", "OK"), QMessageBox::AcceptRole);
    present(alert, parent);
}

}  // namespace

// Asks for a destination and a password typed twice. The fields are built first, because the
// dialog's validator captures them; the dialog is then filled, connected and finally presented.
void QtMediaProtectionPanels::requestProtection(
    const std::filesystem::path& sourceURL, QWidget* window,
    std::function<void(std::optional<ProtectionRequest>)> done) {
    QWidget* parent = sheetParent(window);
    // Has no parent yet, as the dialog that takes it in is created further down.
    auto* accessory = new QWidget();
    QLineEdit* password = nullptr;
    QLineEdit* confirmation = nullptr;
    {
        auto* stack = new QVBoxLayout(accessory);
        stack->setContentsMargins(16, 12, 16, 12);
        stack->setSpacing(0);
        stack->addWidget(smallLabel(text("player.encrypt_panel.password", "Password"), accessory));
        stack->addSpacing(5);
        password = passwordField("password", accessory);
        password->setPlaceholderText(
            text("player.encrypt_panel.password_hint", "At least 12 UTF-8 bytes"));
        stack->addWidget(password);
        stack->addSpacing(12);
        stack->addWidget(smallLabel(
            text("player.encrypt_panel.confirm_password", "Confirm Password"), accessory));
        stack->addSpacing(5);
        confirmation = passwordField("confirmation", accessory);
        stack->addWidget(confirmation);
        stack->addSpacing(14);
        auto* warning =
            smallLabel(text("player.encrypt_panel.warning",
                            "Playback continues while encryption runs. After the protected file is "
                            "verified, the selected original file is permanently removed. Backups, "
                            "snapshots, and other copies are not erased."),
                       accessory);
        // Wrapping has to be on before the height is measured below, or the text would be measured
        // as a single line. The width is the same 420 as that of the password fields and of the
        // measurement.
        warning->setWordWrap(true);
        warning->setFixedWidth(420);
        // The dialog's layout would squeeze a wrapped label to one line.
        warning->setMinimumHeight(warning->heightForWidth(420));
        warning->setForegroundRole(QPalette::PlaceholderText);
        stack->addWidget(warning);
    }
    // Copied into the check below, which runs long after this function has returned. The two field
    // pointers are copied along with it, so the check reads what is in the fields at the moment of
    // accepting.
    const EncryptedMediaProtectionPanelValidator validator(sourceURL);
    auto* dialog = new ValidatingSaveDialog(parent, [=](const std::filesystem::path& url) {
        validator.validate(url, password->text().toStdString(), confirmation->text().toStdString());
    });
    dialog->setObjectName("encryptPanel");
    dialog->setWindowTitle(text("player.encrypt_panel.title", "Encrypt Current Video"));
    dialog->setLabelText(QFileDialog::Accept, text("player.encrypt_panel.encrypt", "Encrypt"));
    auto* message = new QLabel(text("player.encrypt_panel.message",
                                    "Choose where to save the protected video and enter its "
                                    "password."),
                               dialog);
    message->setWordWrap(true);
    dialog->addAccessory(message);
    dialog->addAccessory(accessory);
    // The folder and the name are set separately: for /v/film.mkv the dialog starts in /v, and the
    // suggested name is cut down to its last component.
    dialog->setDirectory(QString::fromStdString(sourceURL.parent_path().string()));
    dialog->setNameFilter("*.mirl");
    dialog->selectFile(QString::fromStdString(
        EncryptedMediaFormat::defaultEncryptedURL(sourceURL).filename().string()));
    QWidget::setTabOrder(password, confirmation);
    // Comes after the accessories are added, so that the size hint can take them into account. The
    // user cannot then shrink the dialog below that height.
    dialog->setMinimumHeight(dialog->sizeHint().height());
    // Runs for acceptance and for cancelling alike, so done is called in both cases.
    QObject::connect(dialog, &QDialog::finished, dialog, [=](int result) {
        std::optional<ProtectionRequest> request;
        // Acceptance without a chosen file is treated like a cancel and leaves the request empty.
        if (result == QDialog::Accepted && !dialog->chosenFile().empty()) {
            // The request carries the password in its normalized form, whereas the validator above
            // is handed both fields as typed. Whatever later derives from the password must expect
            // the normalized text.
            request = ProtectionRequest{
                dialog->chosenFile(),
                EncryptedMediaProtectionPanelValidator::normalized(password->text().toStdString())};
        }
        // The password has to be read into the request before this, since wiping empties the
        // field. Both fields are wiped on a cancel too, and before the callback gets control.
        wipe(password);
        wipe(confirmation);
        done(std::move(request));
    });
    present(dialog, parent);
    // A zero timer fires once control is back in the event loop, after the dialog has been opened,
    // so focus set during opening does not override it. With the field as context, the call is
    // dropped if the field is gone by then.
    QTimer::singleShot(0, password, [password] {
        if (password->window()) password->setFocus();
    });
}

// Asks a yes or no question before a restore. Choosing the output is a separate request, which
// this function does not start by itself.
void QtMediaProtectionPanels::confirmRestoration(const std::filesystem::path& sourceURL,
                                                 QWidget* window, std::function<void(bool)> done) {
    QWidget* parent = sheetParent(window);
    const QString title = text("player.restore_confirm.title", "Restore This Video?");
    auto* alert =
        new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, parent);
    alert->setObjectName("restoreConfirmation");
    setPlainInformativeText(
        alert,
        QString::fromStdString(Localization::format(
            Localization::string("player.restore_confirm.message",
                                 "Restoring \u201c%@\u201d creates an ordinary video that other "
                                 "players can open. After the restored file is verified, the .mirl "
                                 "encrypted file will be removed."),
            {sourceURL.filename().string()})));
    QPushButton* restore =
        alert->addButton(text("player.restore_confirm.action", "Restore"), QMessageBox::AcceptRole);
    alert->addButton(text("general.cancel", "Cancel"), QMessageBox::RejectRole);
    // Pressing Return therefore confirms the restore.
    alert->setDefaultButton(restore);
    // The clicked button is compared instead of the result code. Cancel, Escape and closing the
    // box all differ from the restore button and give false.
    QObject::connect(alert, &QDialog::finished, alert,
                     [alert, restore, done] { done(alert->clickedButton() == restore); });
    present(alert, parent);
}

// Follows the same path as the request for protection, with no password fields: the validator sees
// the chosen path alone.
void QtMediaProtectionPanels::requestRestorationOutput(
    const std::filesystem::path& sourceURL, const std::string& originalExtension, QWidget* window,
    std::function<void(std::optional<std::filesystem::path>)> done) {
    QWidget* parent = sheetParent(window);
    // The check below holds its own copy, as this local is gone by the time the user accepts.
    const EncryptedMediaRestorationPanelValidator validator(sourceURL, originalExtension);
    auto* dialog = new ValidatingSaveDialog(
        parent, [validator](const std::filesystem::path& url) { validator.validate(url); });
    dialog->setObjectName("restorePanel");
    dialog->setWindowTitle(text("player.restore_panel.title", "Restore Video"));
    dialog->setLabelText(QFileDialog::Accept, text("player.restore_panel.action", "Restore"));
    auto* message = new QLabel(text("player.restore_panel.message",
                                    "Choose where to save the ordinary video. The .mirl file is "
                                    "removed only after the restored video is verified."),
                               dialog);
    message->setWordWrap(true);
    dialog->addAccessory(message);
    dialog->setDirectory(QString::fromStdString(sourceURL.parent_path().string()));
    // An extension of mkv gives the filter *.mkv. With an empty one the filter would be "*.",
    // which matches just names ending in a dot, so none is set.
    if (!validator.originalExtension().empty()) {
        dialog->setNameFilter(QString::fromStdString("*." + validator.originalExtension()));
    }
    dialog->selectFile(QString::fromStdString(
        EncryptedMediaFormat::defaultDecryptedURL(sourceURL, originalExtension)
            .filename()
            .string()));
    // The callback gets a path just for an accepted dialog with a chosen file, and an empty
    // optional otherwise.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done](int result) {
        std::optional<std::filesystem::path> output;
        if (result == QDialog::Accepted && !dialog->chosenFile().empty())
            output = dialog->chosenFile();
        done(std::move(output));
    });
    present(dialog, parent);
}

void QtMediaProtectionPanels::showProtectionError(const std::string& description, QWidget* window) {
    showAlert(text("player.encrypt_error.title", "Could Not Encrypt Video"), description, window);
}

void QtMediaProtectionPanels::showRestorationError(const std::string& description,
                                                   QWidget* window) {
    showAlert(text("player.restore_error.title", "Could Not Restore Video"), description, window);
}

}  // namespace mirl
