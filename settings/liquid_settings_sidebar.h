#pragma once

#include <QWidget>
#include <functional>
#include <vector>

class QAbstractButton;
class QLabel;

namespace mirl {

class SettingsNavModel;

// The settings window's left column: the title, the panes' rows under their
// section headers, and the privacy-centre button at the foot. It follows
// the model's selection.
class LiquidSettingsSidebar : public QWidget {
  public:
    LiquidSettingsSidebar(SettingsNavModel& model, std::function<void(std::size_t)> onSelect,
                          std::function<void()> onPrivacyCenter, QWidget* parent = nullptr);

    const std::vector<QAbstractButton*>& rows() const { return rows_; }
    QAbstractButton* privacyCenterButton() const { return privacyCenterButton_; }
    const std::vector<QLabel*>& sectionHeaders() const { return headers_; }
    void updateSelection();

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void applyStyle();

    SettingsNavModel& model_;
    std::vector<QAbstractButton*> rows_;
    std::vector<QLabel*> headers_;
    QAbstractButton* privacyCenterButton_ = nullptr;
};

}  // namespace mirl
