#pragma once

#include "settings/preference_view_controller.h"

namespace mirl {

// The Network pane: buffering indicators, then the proxy, the user agent and
// the highest stream resolution.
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
