#include "browser/web_engine_browser_window.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "browser/web_collector_script.h"
#include "browser/web_cookie_header.h"
#include "browser/web_engine_filtered_page.h"
#include "browser/web_media_request_interceptor.h"
#include "browser/web_page_reporter.h"
#include "foundation/ui/plain_text.h"

namespace mirl {

namespace {

bool isBrowsable(const QUrl& url) {
    return (url.scheme() == "http" || url.scheme() == "https") && !url.host().isEmpty();
}

// The channel's client half, which Qt ships as a resource of its own.
QString webChannelClientScript() {
    QFile file(":/qtwebchannel/qwebchannel.js");
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

}  // namespace

WebEngineBrowserWindow::WebEngineBrowserWindow(WebBrowserViewEvents events)
    : events_(std::move(events)) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(1100, 760);
    setWindowTitle(tr("Web Browser"));

    // A profile without a storage name is off the record: nothing of it
    // is written to disk.
    profile_ = new QWebEngineProfile(this);
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    QWebEngineCookieStore* cookieStore = profile_->cookieStore();
    connect(cookieStore, &QWebEngineCookieStore::cookieAdded, this,
            [this](const QNetworkCookie& cookie) {
                cookies_.removeIf(
                    [&](const QNetworkCookie& held) { return held.hasSameIdentifier(cookie); });
                cookies_.append(cookie);
            });
    connect(cookieStore, &QWebEngineCookieStore::cookieRemoved, this,
            [this](const QNetworkCookie& cookie) {
                cookies_.removeIf(
                    [&](const QNetworkCookie& held) { return held.hasSameIdentifier(cookie); });
            });

    page_ = new WebEngineFilteredPage(profile_);
    page_->setPredicate(
        [this](const QUrl& url, bool isMainFrame) { return allowsNavigation(url, isMainFrame); });
    page_->setUrlRequestInterceptor(new WebMediaRequestInterceptor(
        [this](const WebMediaRequest& request) {
            if (events_.mediaRequested) events_.mediaRequested(request);
        },
        page_));
    page_->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
    installCollector();

    view_ = new QWebEngineView(this);
    view_->setPage(page_);
    notice_ = new QLabel(this);
    notice_->setAlignment(Qt::AlignCenter);
    notice_->setWordWrap(true);
    notice_->setTextFormat(Qt::PlainText);
    notice_->setMargin(24);
    pageArea_ = new QStackedLayout;
    pageArea_->addWidget(view_);
    pageArea_->addWidget(notice_);
    // There are no downloads: what the engine cannot show is said instead.
    connect(profile_, &QWebEngineProfile::downloadRequested, this,
            &WebEngineBrowserWindow::refuseDownload);

    auto* back = new QToolButton(this);
    back->setText(tr("Back"));
    connect(back, &QToolButton::clicked, view_, &QWebEngineView::back);
    auto* reload = new QToolButton(this);
    reload->setText(tr("Reload"));
    connect(reload, &QToolButton::clicked, view_, &QWebEngineView::reload);
    address_ = new QLineEdit(this);
    address_->setPlaceholderText(tr("Web page address"));
    connect(address_, &QLineEdit::returnPressed, this, &WebEngineBrowserWindow::loadTypedAddress);
    auto* bar = new QHBoxLayout;
    bar->addWidget(back);
    bar->addWidget(reload);
    bar->addWidget(address_, 1);

    sources_ = new QListWidget(this);
    sources_->setMaximumHeight(120);
    connect(sources_, &QListWidget::itemActivated, this, [this] { chooseSelectedSource(); });
    play_ = new QPushButton(tr("Play in MirlPlay"), this);
    connect(play_, &QPushButton::clicked, this, &WebEngineBrowserWindow::chooseSelectedSource);
    sourcePanel_ = new QWidget(this);
    auto* panel = new QVBoxLayout(sourcePanel_);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(new QLabel(tr("Videos on this page:"), sourcePanel_));
    auto* row = new QHBoxLayout;
    row->addWidget(sources_, 1);
    row->addWidget(play_, 0, Qt::AlignTop);
    panel->addLayout(row);
    sourcePanel_->hide();

    status_ = new QLabel(this);
    showAsPlainText(status_);
    status_->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addLayout(pageArea_, 1);
    layout->addWidget(sourcePanel_);
    layout->addWidget(status_);

    connect(page_, &QWebEnginePage::urlChanged, this,
            [this](const QUrl& url) { address_->setText(url.toString()); });
    connect(page_, &QWebEnginePage::titleChanged, this, [this](const QString& title) {
        setWindowTitle(title.isEmpty() ? tr("Web Browser") : title);
    });
    connect(page_, &QWebEnginePage::loadStarted, this, [this] {
        pageArea_->setCurrentWidget(view_);
        showSources({});
        status_->clear();
        if (events_.pageStarted)
            events_.pageStarted(page_->requestedUrl().toString().toStdString());
    });
}

WebEngineBrowserWindow::~WebEngineBrowserWindow() {
    closing_ = true;
    // The page goes before its profile, or the engine keeps the profile's
    // data alive past it.
    view_->setPage(nullptr);
    delete page_;
    page_ = nullptr;
}

void WebEngineBrowserWindow::installCollector() {
    auto* channel = new QWebChannel(page_);
    channel->registerObject("mirlReporter", new WebPageReporter(
                                                [this](const std::string& report) {
                                                    if (events_.pageReported)
                                                        events_.pageReported(report);
                                                },
                                                channel));
    // Its own world: the page's scripts can neither see the channel nor
    // call the reporter.
    page_->setWebChannel(channel, QWebEngineScript::ApplicationWorld);
    QWebEngineScript script;
    script.setName("mirl-media-collector");
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(webChannelClientScript() + QString::fromUtf8(webCollectorScript));
    page_->scripts().insert(script);
}

bool WebEngineBrowserWindow::allowsNavigation(const QUrl& url, bool isMainFrame) {
    if (isBrowsable(url)) return true;
    // Frames may hold their own about:blank or data documents.
    if (!isMainFrame && (url.scheme() == "about" || url.scheme() == "data")) return true;
    showStatus(tr("Only web pages (http and https) open here; \"%1\" was not opened.")
                   .arg(url.scheme())
                   .toStdString());
    return false;
}

void WebEngineBrowserWindow::refuseDownload(QWebEngineDownloadRequest* download) {
    if (download->page() != page_) return;
    download->cancel();
    const QString name = download->url().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
    notice_->setText(
        tr("%1 is neither a web page nor media that MirlPlay can play (the server "
           "sent it as %2).")
            .arg(name, download->mimeType().isEmpty() ? tr("a file") : download->mimeType()));
    pageArea_->setCurrentWidget(notice_);
    setWindowTitle(tr("Not a Web Page"));
}

void WebEngineBrowserWindow::load(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url));
    if (!allowsNavigation(parsed, true)) return;
    address_->setText(parsed.toString());
    page_->load(parsed);
}

void WebEngineBrowserWindow::loadTypedAddress() {
    QString text = address_->text().trimmed();
    if (text.isEmpty()) return;
    QUrl url = QUrl::fromUserInput(text);
    load(url.toString(QUrl::FullyEncoded).toStdString());
}

void WebEngineBrowserWindow::showWindow() {
    show();
    raise();
    activateWindow();
}

void WebEngineBrowserWindow::closeWindow() {
    closing_ = true;
    close();
}

void WebEngineBrowserWindow::closeEvent(QCloseEvent* event) {
    pauseMedia();
    event->accept();
    const bool byUser = !closing_;
    closing_ = true;
    if (byUser && events_.closed) events_.closed();
}

void WebEngineBrowserWindow::pauseMedia() {
    if (!page_) return;
    page_->runJavaScript(
        "document.querySelectorAll('video, audio').forEach(function (m) { m.pause(); });",
        QWebEngineScript::ApplicationWorld);
}

void WebEngineBrowserWindow::showSources(const std::vector<std::string>& labels) {
    sources_->clear();
    for (const auto& label : labels) sources_->addItem(QString::fromStdString(label));
    if (!labels.empty()) sources_->setCurrentRow(0);
    sourcePanel_->setVisible(!labels.empty());
}

void WebEngineBrowserWindow::chooseSelectedSource() {
    const int row = sources_->currentRow();
    if (row < 0 || !events_.sourceChosen) return;
    events_.sourceChosen(static_cast<std::size_t>(row));
}

void WebEngineBrowserWindow::showStatus(const std::string& text) {
    status_->setText(QString::fromStdString(text));
}

void WebEngineBrowserWindow::showAlert(const std::string& message, const std::string& detail) {
    QMessageBox box(QMessageBox::Warning, tr("Playback Failed"), QString(), QMessageBox::Ok, this);
    setPlainText(&box, QString::fromStdString(message));
    setPlainInformativeText(&box, QString::fromStdString(detail));
    box.setWindowModality(Qt::WindowModal);
    box.exec();
}

std::string WebEngineBrowserWindow::userAgent() const {
    return profile_->httpUserAgent().toStdString();
}

std::string WebEngineBrowserWindow::cookieHeader(const std::string& url) const {
    const QUrl parsed(QString::fromStdString(url));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::vector<WebCookie> cookies;
    for (const auto& cookie : cookies_) {
        if (!cookie.isSessionCookie() && cookie.expirationDate() <= now) continue;
        cookies.push_back({cookie.name().toStdString(), cookie.value().toStdString(),
                           cookie.domain().toStdString(), cookie.path().toStdString(),
                           cookie.isSecure()});
    }
    return WebCookieHeader::forRequest(cookies, parsed.host().toStdString(),
                                       parsed.path(QUrl::FullyEncoded).toStdString(),
                                       parsed.scheme() == "https");
}

}  // namespace mirl
