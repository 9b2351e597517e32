/*
 * Declares a pane whose overrides supply a tab title, an icon and the list of section widgets, and
 * which lets other code read two of its labels.
 */
#pragma once

#include "settings/preference_view_controller.h"

class QLabel;

namespace mirl {

// The Control pane: what trackpad gestures, scrolling and mouse clicks do.
class PrefControlViewController : public PreferenceViewController {
  public:
    QString preferenceTabTitle() const override;
    QIcon preferenceTabImage() const override;

    // Null until something has assigned the label, so don't use the result before then.
    QLabel* pinchLabel() const { return pinchLabel_; }
    QLabel* scrollVerticallyLabel() const { return scrollVerticallyLabel_; }

  protected:
    void loadView(QWidget& root) override;
    std::vector<QWidget*> sectionViews() override;
    void viewDidLoad() override;

  private:
    QWidget* sectionTrackpadView_ = nullptr;
    QWidget* sectionMouseView_ = nullptr;
    QLabel* pinchLabel_ = nullptr;
    QLabel* scrollVerticallyLabel_ = nullptr;
};

}  // namespace mirl
