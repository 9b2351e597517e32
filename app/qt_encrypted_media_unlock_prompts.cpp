/*
 * Builds the password prompt and the playback warning as heap-allocated dialogs that open without
 * blocking, so both requests return before the user has answered. The answer arrives through the
 * done callback, which runs from the dialog's finished signal on acceptance and rejection alike.
 * Both dialogs take their parent from sheetParent; that choice also decides the modality in
 * present, which makes each dialog delete itself once closed.
 */
#include "app/qt_encrypted_media_unlock_prompts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/localization.h"
#include "foundation/ui/plain_text.h"
#include "window/main_window_controller.h"

namespace mirl {

namespace {

QString text(const std::string& key, const std::string& english) {
    return QString::fromStdString(Localization::string(key, english));
}

QString cancelText() { return text("general.cancel", "Cancel"); }

// The window the dialog is a sheet on; none when there is no visible one.
QWidget* sheetParent(PlayerWindow* window) {
    // A null window and one that is not a MainWindowController both make the cast yield null, so
    // either way the dialog gets no parent.
    auto* controller = dynamic_cast<MainWindowController*>(window);
    if (!controller || !controller->isVisible()) return nullptr;
    return controller->widget();
}

void present(QDialog* dialog, QWidget* parent) {
    // Modality has to be set before open(), because Qt does not apply a change to a window that is
    // already showing.
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // With a null parent nothing else would free the dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

}  // namespace

void QtEncryptedMediaUnlockPrompts::requestPassword(
    const std::string& filename, PlayerWindow* sheetWindow,
    std::function<void(std::optional<std::string>)> done) {
    QWidget* parent = sheetParent(sheetWindow);
    auto* dialog = new QDialog(parent);
    dialog->setObjectName("encryptedPlayPasswordPrompt");
    dialog->setWindowTitle(text("player.encrypted_play.title", "Play Encrypted Video"));

    auto* title = new QLabel(dialog->windowTitle(), dialog);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    const std::string message = Localization::format(
        Localization::string(
            "player.encrypted_play.message",
            "Enter the password for \u201c%@\u201d. This playback session decrypts requested data "
            "only in memory; it does not restore the file or create a plaintext temporary file."),
        {filename});
    auto* informative = new QLabel(dialog);
    // A QLabel detects rich text by default, and the message carries a file name: one with HTML
    // tags in it would otherwise be rendered as markup.
    showAsPlainText(informative);
    informative->setText(QString::fromStdString(message));
    informative->setWordWrap(true);

    auto* field = new QLineEdit(dialog);
    field->setObjectName("password");
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(text("player.encrypted_play.password", "Password"));
    field->setFixedSize(360, 24);

    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* play = buttons->addButton(text("player.encrypted_play.action", "Play"),
                                           QDialogButtonBox::AcceptRole);
    // Enter in the password field presses the default button.
    play->setDefault(true);
    buttons->addButton(cancelText(), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);

    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(title);
    layout->addWidget(informative);
    layout->addWidget(field);
    layout->addWidget(buttons);

    // The signal follows accept() and reject() alike, so Escape reports too. Cancelling passes
    // nullopt, while Play with nothing typed passes an empty string; the two are different
    // answers. The field is a child of the dialog and still alive here, as deletion on close is
    // deferred.
    QObject::connect(dialog, &QDialog::finished, dialog, [field, done](int result) {
        std::optional<std::string> password;
        if (result == QDialog::Accepted) {
            QByteArray bytes = field->text().toUtf8();
            password.emplace(bytes.constData(), static_cast<std::size_t>(bytes.size()));
            bytes.fill('\0');
        }
        // Nothing of the password stays behind in the closing dialog.
        field->clear();
        done(std::move(password));
    });
    present(dialog, parent);
    field->setFocus(Qt::OtherFocusReason);
}

void QtEncryptedMediaUnlockPrompts::showPlaybackError(const std::string& message,
                                                      PlayerWindow* sheetWindow,
                                                      std::function<void(bool)> done) {
    QWidget* parent = sheetParent(sheetWindow);
    auto* box = new QMessageBox(parent);
    box->setObjectName("encryptedPlayErrorAlert");
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(
        text("player.encrypted_play_error.title", "Could Not Play Encrypted Video"));
    box->setText(box->windowTitle());
    setPlainInformativeText(box, QString::fromStdString(message));
    QPushButton* retry = box->addButton(text("player.encrypted_play_error.retry", "Try Again"),
                                        QMessageBox::AcceptRole);
    box->addButton(cancelText(), QMessageBox::RejectRole);
    box->setDefaultButton(retry);
    // The result number of a custom button has no dependable meaning, so the clicked button is
    // compared instead. Cancel and Escape both give false.
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, retry, done](int) { done(box->clickedButton() == retry); });
    present(box, parent);
}

}  // namespace mirl
