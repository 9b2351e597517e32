/*
 * Puts a caller's check between the user's choice of a file and the dialog's acceptance of it. The
 * check runs in accept(): returning normally lets the dialog close with its result, while throwing
 * a std::exception shows the message and keeps the dialog open for another choice.
 */
#include "window/validating_save_dialog.h"

#include <QGridLayout>
#include <QMessageBox>
#include <exception>

#include "foundation/ui/plain_text.h"

namespace mirl {

ValidatingSaveDialog::ValidatingSaveDialog(QWidget* parent, Validate validate)
    : QFileDialog(parent), validate_(std::move(validate)) {
    // Qt's own dialog is a widget with a grid layout, which addAccessory() relies on to place its
    // row.
    setOption(QFileDialog::DontUseNativeDialog, true);
    // The rules decide about an existing file; the dialog must not ask to
    // replace it first.
    setOption(QFileDialog::DontConfirmOverwrite, true);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
}

void ValidatingSaveDialog::addAccessory(QWidget* accessory) {
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        // rowCount() is the index just past the last row, so the accessory gets a new row across
        // all columns.
        grid->addWidget(accessory, grid->rowCount(), 0, 1, grid->columnCount());
    }
}

std::filesystem::path ValidatingSaveDialog::chosenFile() const {
    const QStringList files = selectedFiles();
    return files.isEmpty() ? std::filesystem::path()
                           : std::filesystem::path(files.front().toStdString());
}

void ValidatingSaveDialog::accept() {
    const std::filesystem::path file = chosenFile();
    if (file.empty()) return;
    try {
        validate_(file);
    } catch (const std::exception& refusal) {
        auto* box =
            new QMessageBox(QMessageBox::Warning, windowTitle(), QString(), QMessageBox::Ok, this);
        setPlainText(box, QString::fromUtf8(refusal.what()));
        box->setObjectName("refusal");
        // open() returns at once, so the box has to outlive this call and deletes itself when
        // closed.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return;
    }
    QFileDialog::accept();
}

}  // namespace mirl
