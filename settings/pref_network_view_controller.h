#pragma once

#include "settings/preference_view_controller.h"

namespace mirl {

// The Network pane: buffering indicators, then the proxy and the user
// agent. It offers no highest stream resolution: a stream plays the picture
// its playlist lists first, so that setting, though still stored, changes
// nothing here.
class PrefNetworkViewController : public PreferenceViewController {
  public:
    QString preferenceTabTitle() const override;
    QIcon preferenceTabImage() const override;

  protected:
    void loadView(QWidget& root) override;
    std::vector<QWidget*> sectionViews() override;

  private:
    QWidget* sectionCacheView_ = nullptr;
    QWidget* sectionNetworkView_ = nullptr;
};

}  // namespace mirl
