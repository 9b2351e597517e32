#pragma once

#include <QWebEnginePage>
#include <functional>

namespace mirl {

// A page whose navigations a predicate decides; pop-up windows never open.
class WebEngineFilteredPage : public QWebEnginePage {
    Q_OBJECT

  public:
    using Predicate = std::function<bool(const QUrl& url, bool isMainFrame)>;

    WebEngineFilteredPage(QWebEngineProfile* profile, QObject* parent = nullptr);

    void setPredicate(Predicate allows) { allows_ = std::move(allows); }

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

  private:
    Predicate allows_;
};

}  // namespace mirl
