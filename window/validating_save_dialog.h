#pragma once

#include <QFileDialog>
#include <filesystem>
#include <functional>

namespace mirl {

// A save dialog (never the desktop's own, so that the check below always
// runs) that asks `validate` before it accepts a file: what it throws is
// shown to the user and the dialog stays open.
class ValidatingSaveDialog final : public QFileDialog {
  public:
    using Validate = std::function<void(const std::filesystem::path&)>;

    ValidatingSaveDialog(QWidget* parent, Validate validate);
    // Room under the file list for the panel's own fields.
    void addAccessory(QWidget* accessory);
    std::filesystem::path chosenFile() const;

    void accept() override;

  private:
    Validate validate_;
};

}  // namespace mirl
