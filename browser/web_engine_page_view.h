#pragma once

#include <QPointer>
#include <QWebEngineView>

#include "browser/web_module.h"

class QWebEngineProfile;

namespace mirl {

class WebEngineFilteredPage;

// A page in a widget of the caller's layout, on an off-the-record profile
// of its own.
class WebEnginePageView : public WebPageView {
  public:
    explicit WebEnginePageView(QWidget* parent);
    ~WebEnginePageView() override;

    QWidget* widget() override;
    void load(const std::string& url) override;
    void setNavigationPredicate(std::function<bool(const std::string& url)> allows) override;

  private:
    QWebEngineProfile* profile_;
    WebEngineFilteredPage* page_;
    QPointer<QWebEngineView> view_;
};

}  // namespace mirl
