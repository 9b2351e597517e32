#pragma once

#include <QObject>
#include <QPointer>
#include <QWebEngineView>
#include <set>
#include <string>

#include "browser/guide_page_view.h"

class QWebEngineLoadingInfo;
class QWebEngineProfile;

namespace mirl {

class WebEngineFilteredPage;

// The guide window's page on the web engine, on an off-the-record profile
// of its own (nothing reaches the disk).
class WebEngineGuidePageView final : public QObject, public GuidePageView {
  public:
    explicit WebEngineGuidePageView(QWidget* parent);
    ~WebEngineGuidePageView() override;

    QWidget* widget() override;
    void setDelegate(Delegate* delegate) override { delegate_ = delegate; }
    void load(const std::string& url) override;
    void stop() override;

  private:
    void loadingChanged(const QWebEngineLoadingInfo& info);

    QWebEngineProfile* profile_;
    WebEngineFilteredPage* page_;
    QPointer<QWebEngineView> view_;
    Delegate* delegate_ = nullptr;
    // Main-frame navigations the delegate refused: the engine reports them
    // as failed loads, which they are not.
    std::set<std::string> refused_;
};

}  // namespace mirl
