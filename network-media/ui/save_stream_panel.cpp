/*
 * Shows a save dialog that can also ask for an encryption password, and hands the chosen
 * destination to a callback. The request opens the dialog and returns; the dialog checks the input
 * in accept(), stores the destination, and closes, and its finished signal then runs the callback.
 * A dialog closed before any choice passed the checks gives none. The password rule stands apart
 * from the widgets, so it can be tested without a dialog.
 */
#include "network-media/ui/save_stream_panel.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardPaths>

#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_protection_error.h"
#include "foundation/localization.h"
#include "foundation/ui/plain_text.h"
#include "platform/text/unicode_text.h"

namespace mirl {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

QString localized(const std::string& key, const std::string& english) {
    return q(Localization::string(key, english));
}

// Appends the extension rather than replacing one: "clip.mp4" becomes "clip.mp4.mirl", while a
// name that already ends in ".mirl" is kept.
std::filesystem::path encryptedName(std::filesystem::path path) {
    const std::string suffix = "." + std::string(EncryptedMediaFormat::fileExtension);
    if (!path.string().ends_with(suffix)) path += suffix;
    return path;
}

// The user's downloads folder, or the home folder where there is none
// (rather than wherever the program was started).
QString startFolder() {
    // The location can be empty, or name a folder that was never created, so both are checked.
    const auto downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return !downloads.isEmpty() && QDir(downloads).exists() ? downloads : QDir::homePath();
}

// The save dialog with the encryption accessory under its file fields. It
// refuses to close on a password that cannot seal the file, saying why.
class SaveStreamDialog final : public QFileDialog {
  public:
    SaveStreamDialog(QWidget* parent, const std::string& suggestedName, bool allowEncryption)
        : QFileDialog(parent, localized("save.panel.title", "Save Video")) {
        setObjectName(SaveStreamPanel::objectName);
        // The dialog frees itself once closed; request() keeps no owner for it.
        setAttribute(Qt::WA_DeleteOnClose);
        // The accessory needs Qt's own dialog, which also works without a
        // desktop portal.
        setOption(QFileDialog::DontUseNativeDialog, true);
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        setDirectory(startFolder());
        selectFile(q(suggestedName));
        // Without the accessory encrypt_ stays null, which accept() reads as a plain save.
        if (allowEncryption) addAccessory();
    }

    std::optional<SaveStreamDestination> destination() const { return destination_; }

    // Returning without calling the base accept() keeps the dialog open with what the user typed.
    void accept() override {
        const auto files = selectedFiles();
        if (files.isEmpty() || files.front().isEmpty()) return;
        SaveStreamDestination chosen{std::filesystem::path(files.front().toStdString()),
                                     std::nullopt};
        if (encrypt_ && encrypt_->isChecked()) {
            const auto password = password_->text().toStdString();
            // The message stays in the dialog until a later attempt replaces it or the checkbox is
            // toggled.
            if (const auto problem = SaveStreamPanel::passwordProblem(
                    password, confirmation_->text().toStdString())) {
                problem_->setText(q(*problem));
                problem_->show();
                return;
            }
            // For "clip.mp4" the file written is "clip.mp4.mirl", so that is the name whose
            // existence matters here. When the typed name already has the extension the two are
            // equal and no second question is asked.
            const auto sealed = encryptedName(chosen.url);
            // The dialog asked about the name typed, not this one.
            if (sealed != chosen.url && std::filesystem::exists(sealed) &&
                !confirmReplacing(sealed))
                return;
            chosen.url = sealed;
            // The password goes on as typed; passwordProblem() normalizes only its own copies.
            chosen.password = password;
        }
        // Stored before the base call, since that call can close the dialog and emit finished,
        // whose handler reads destination().
        destination_ = std::move(chosen);
        QFileDialog::accept();
    }

  private:
    // Builds the group box and adds it to the dialog's layout. The object names are how the tests
    // find the widgets.
    void addAccessory() {
        auto* box = new QGroupBox(this);
        auto* form = new QFormLayout(box);
        encrypt_ = new QCheckBox(localized("save.panel.encrypt", "Encrypt this download"), box);
        encrypt_->setObjectName("encrypt");
        password_ = passwordField("password");
        confirmation_ = passwordField("confirmation");
        problem_ = new QLabel(box);
        showAsPlainText(problem_);
        problem_->setObjectName("problem");
        problem_->setWordWrap(true);
        problem_->hide();
        form->addRow(encrypt_);
        form->addRow(localized("save.panel.password", "Password:"), password_);
        form->addRow(localized("save.panel.confirm", "Confirm:"), confirmation_);
        form->addRow(problem_);
        // Keeps the password fields usable only while encryption is on, and drops a message that
        // belonged to the earlier state.
        const auto follow = [this](bool on) {
            password_->setEnabled(on);
            confirmation_->setEnabled(on);
            problem_->hide();
        };
        connect(encrypt_, &QCheckBox::toggled, this, follow);
        // A new checkbox is unchecked and emits no toggled signal, so the starting state is set by
        // hand.
        follow(false);
        // rowCount() is the first row past the existing ones, and the box spans every column.
        if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
            grid->addWidget(box, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }

    // Blocks in a nested event loop until answered. Any result but Yes counts as a refusal. The
    // text carries a file name, so it is set through setPlainText() rather than the constructor.
    bool confirmReplacing(const std::filesystem::path& file) {
        const auto text = Localization::format(
            Localization::string("save.panel.replace",
                                 "“%@” already exists. Do you want to replace it?"),
            {file.filename().string()});
        QMessageBox question(QMessageBox::Question, windowTitle(), QString(),
                             QMessageBox::Yes | QMessageBox::No, this);
        setPlainText(&question, q(text));
        return question.exec() == QMessageBox::Yes;
    }

    QLineEdit* passwordField(const char* name) {
        auto* field = new QLineEdit(this);
        field->setObjectName(name);
        field->setEchoMode(QLineEdit::Password);
        return field;
    }

    QCheckBox* encrypt_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* confirmation_ = nullptr;
    QLabel* problem_ = nullptr;
    std::optional<SaveStreamDestination> destination_;
};

}  // namespace

void SaveStreamPanel::request(const std::string& suggestedName, bool allowEncryption,
                              QWidget* sheetWindow, Completion completion) {
    auto* dialog = new SaveStreamDialog(sheetWindow, suggestedName, allowEncryption);
    // Both accepting and rejecting emit finished, so the result code is ignored. Deletion on close
    // is deferred to the event loop, so the dialog is still alive when the handler reads it.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, completion = std::move(completion)](int) {
                         if (completion) completion(dialog->destination());
                     });
    // Modality has to be set before the dialog is shown. open() then shows it without waiting for
    // an answer.
    if (sheetWindow) dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}

// Length is tested before equality, so a short password with a different confirmation is reported
// as too short.
std::optional<std::string> SaveStreamPanel::passwordProblem(const std::string& password,
                                                            const std::string& confirmation) {
    using Case = EncryptedMediaProtectionError::Case;
    // Text that cannot be normalized is used as it is, so it still gets a length and comparison
    // check.
    const auto nfc = [](const std::string& text) {
        return platform::text::normalizeNfc(text).value_or(text);
    };
    const auto normalized = nfc(password);
    // Counts UTF-8 bytes after NFC, not characters: "cafe" with a combining acute accent is 6
    // bytes as typed but 5 once composed, and 5 is what counts.
    if (static_cast<std::int64_t>(normalized.size()) <
        EncryptedMediaFormat::minimumPasswordByteCount)
        return EncryptedMediaProtectionError(Case::passwordTooShort).errorDescription();
    // The container takes the NFC form, so two spellings of one text match.
    if (normalized != nfc(confirmation))
        return EncryptedMediaProtectionError(Case::passwordsDoNotMatch).errorDescription();
    return std::nullopt;
}

}  // namespace mirl
