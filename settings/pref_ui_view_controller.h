#pragma once

#include <memory>

#include "settings/preference_view_controller.h"
#include "settings/window_geometry_fields.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;

namespace mirl {

class PrefOSCToolbarSettingsSheetController;

// The Interface pane: appearance, window, on-screen controller (position
// preview and toolbar), on-screen display, thumbnails and accessibility.
// It edits the initial window geometry and the resize timing in code.
class PrefUIViewController : public PreferenceViewController {
  public:
    PrefUIViewController();

    QString preferenceTabTitle() const override;
    QIcon preferenceTabImage() const override;

    // The geometry editor's controls as they stand.
    WindowGeometryFields geometryFields() const;
    void setGeometryFields(const WindowGeometryFields& fields);
    void updateGeometryValue();

    void customizeOSCToolbarAction();
    // Stores the sheet's list when it ended with OK.
    void toolbarSheetEnded(bool ok);
    // Made with the pane's view.
    PrefOSCToolbarSettingsSheetController& toolbarSettingsSheet();
    std::vector<QWidget*> toolbarPreview() const;
    QButtonGroup* resizeTimingGroup() const { return resizeTimingGroup_; }
    QLabel* oscPreviewImageView() const { return oscPreviewImageView_; }

  protected:
    void loadView(QWidget& root) override;
    std::vector<QWidget*> sectionViews() override;
    void viewDidLoad() override;

  private:
    QWidget* buildAppearanceSection();
    QWidget* buildWindowSection();
    QWidget* buildOSCSection();
    QWidget* buildOSDSection();
    QWidget* buildThumbnailSection();
    QWidget* buildAccessibilitySection();
    void oscPositionChanged(int tag);
    void updateOSCToolbarButtons();
    void setupGeometryRelatedControls();
    void setupResizingRelatedControls();
    void enableGeometryBoxes();

    // A child of the pane's view, so it goes with it.
    PrefOSCToolbarSettingsSheetController* toolbarSettingsSheetController_ = nullptr;
    std::vector<QWidget*> sections_;
    QLabel* oscPreviewImageView_ = nullptr;
    QComboBox* oscPositionPopupButton_ = nullptr;
    QHBoxLayout* oscToolbarStackView_ = nullptr;
    QCheckBox* windowSizeCheckBox_ = nullptr;
    QComboBox* windowSizeTypePopUpButton_ = nullptr;
    QLineEdit* windowSizeValueTextField_ = nullptr;
    QComboBox* windowSizeUnitPopUpButton_ = nullptr;
    QWidget* windowSizeBox_ = nullptr;
    QCheckBox* windowPosCheckBox_ = nullptr;
    QLineEdit* windowPosXOffsetTextField_ = nullptr;
    QComboBox* windowPosXUnitPopUpButton_ = nullptr;
    QComboBox* windowPosXAnchorPopUpButton_ = nullptr;
    QLineEdit* windowPosYOffsetTextField_ = nullptr;
    QComboBox* windowPosYUnitPopUpButton_ = nullptr;
    QComboBox* windowPosYAnchorPopUpButton_ = nullptr;
    QWidget* windowPosBox_ = nullptr;
    QButtonGroup* resizeTimingGroup_ = nullptr;
    std::optional<std::string> keptWidth_;
};

}  // namespace mirl
