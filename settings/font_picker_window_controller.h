#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/ui/utility_alerts.h"
#include "settings/font_picker_model.h"

class QLineEdit;
class QListWidget;

namespace mirl {

// The window that picks the subtitle font: the installed families (with a
// filter), the chosen family's typefaces, a preview and the "other" field,
// whose text OK hands back (a picked typeface's PostScript name, any typed
// name, or "sans-serif" when it is empty). One per application. Main
// thread only.
class FontPickerWindowController : public QDialog, public Utility::FontPicker {
  public:
    FontPickerWindowController();
    ~FontPickerWindowController() override;

    // Makes Utility::quickFontPickerWindow use the application's picker.
    static void installAsApplicationFontPicker();
    static FontPickerWindowController& shared();

    // Utility::FontPicker
    void ensureWindowLoaded() override;
    void select(const std::string& fontName) override;
    void setFinishedPicking(std::function<void(const std::optional<std::string>&)> done) override;
    QWidget* window() override { return this; }

    void okBtnPressed();
    void cancelBtnPressed();
    void setFilter(const QString& text);
    std::string chosenFace() const;

    QListWidget& familyTableView() const { return *familyTableView_; }
    QListWidget& faceTableView() const { return *faceTableView_; }
    QLineEdit& otherField() const { return *otherField_; }
    QLineEdit& previewField() const { return *previewField_; }
    FontPickerModel& model() { return *model_; }

  private:
    void familySelectionChanged();
    void faceSelectionChanged();
    void updateTablesFromOtherFieldValue();
    void reloadFamilies();
    void reloadFaces();
    void updatePreview();

    std::unique_ptr<FontPickerModel> model_;
    QListWidget* familyTableView_ = nullptr;
    QListWidget* faceTableView_ = nullptr;
    QLineEdit* previewField_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QLineEdit* otherField_ = nullptr;
    std::function<void(const std::optional<std::string>&)> finishedPicking_;
    bool enableSelectionChangeListener_ = true;
};

}  // namespace mirl
