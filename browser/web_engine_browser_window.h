#pragma once

#include <QList>
#include <QNetworkCookie>
#include <QWidget>

#include "browser/web_module.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedLayout;
class QWebEngineDownloadRequest;
class QWebEngineProfile;
class QWebEngineView;

namespace mirl {

class WebEngineFilteredPage;

// The browser window: an address bar, the page, the list of sources found
// on it and a status line. Each window has an off-the-record profile of its
// own, so cookies, cache and history live in memory and end with it.
class WebEngineBrowserWindow : public QWidget, public WebBrowserView {
    Q_OBJECT

  public:
    explicit WebEngineBrowserWindow(WebBrowserViewEvents events);
    ~WebEngineBrowserWindow() override;

    void load(const std::string& url) override;
    void showWindow() override;
    void closeWindow() override;
    void pauseMedia() override;
    void showSources(const std::vector<std::string>& labels) override;
    void showStatus(const std::string& text) override;
    void showAlert(const std::string& message, const std::string& detail) override;
    std::string userAgent() const override;
    std::string cookieHeader(const std::string& url) const override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    bool allowsNavigation(const QUrl& url, bool isMainFrame);
    void loadTypedAddress();
    void chooseSelectedSource();
    void installCollector();
    // What the page area shows instead of an address that is no page to
    // show (the engine would only offer it as a download).
    void refuseDownload(QWebEngineDownloadRequest* download);

    WebBrowserViewEvents events_;
    QWebEngineProfile* profile_ = nullptr;
    WebEngineFilteredPage* page_ = nullptr;
    QWebEngineView* view_ = nullptr;
    QLabel* notice_ = nullptr;
    QStackedLayout* pageArea_ = nullptr;
    QLineEdit* address_ = nullptr;
    QListWidget* sources_ = nullptr;
    QPushButton* play_ = nullptr;
    QWidget* sourcePanel_ = nullptr;
    QLabel* status_ = nullptr;
    QList<QNetworkCookie> cookies_;
    bool closing_ = false;
};

}  // namespace mirl
