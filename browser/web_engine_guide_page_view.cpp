/*
 * Shows a page in the engine and reports its loads to a delegate as finished or failed. The
 * delegate also decides each navigation beforehand. A refusal in the main frame is kept in
 * refused_ until the failed load it causes comes in, so the two callbacks work as a pair.
 */
#include "browser/web_engine_guide_page_view.h"

#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>

#include "browser/web_engine_filtered_page.h"

namespace mirl {

namespace {

std::string text(const QUrl& url) { return url.toString(QUrl::FullyEncoded).toStdString(); }

}  // namespace

WebEngineGuidePageView::WebEngineGuidePageView(QWidget* parent)
    : profile_(new QWebEngineProfile),
      page_(new WebEngineFilteredPage(profile_)),
      view_(new QWebEngineView(parent)) {
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    view_->setPage(page_);
    page_->setPredicate([this](const QUrl& url, bool isMainFrame) {
        // Without a delegate nothing is let through, so setDelegate has to come before load.
        if (!delegate_) return false;
        // An empty address reaches the delegate as nullopt, not as an empty string.
        const bool allowed = delegate_->decidePolicyFor(
            url.isEmpty() ? std::nullopt : std::optional<std::string>(text(url)), isMainFrame);
        if (!allowed && isMainFrame) refused_.insert(text(url));
        return allowed;
    });
    QObject::connect(page_, &QWebEnginePage::loadingChanged, this,
                     [this](const QWebEngineLoadingInfo& info) { loadingChanged(info); });
}

WebEngineGuidePageView::~WebEngineGuidePageView() {
    // The widget may already be gone with its parent; the page and then the
    // profile are ours.
    page_->disconnect(this);
    delete view_.data();
    delete page_;
    // A profile has to outlive the pages built on it, so it goes last.
    delete profile_;
}

QWidget* WebEngineGuidePageView::widget() { return view_; }

void WebEngineGuidePageView::load(const std::string& url) {
    // A refusal left from an earlier load must not hide a real failure of this one.
    refused_.clear();
    page_->load(QUrl(QString::fromStdString(url)));
}

void WebEngineGuidePageView::stop() { page_->triggerAction(QWebEnginePage::Stop); }

void WebEngineGuidePageView::loadingChanged(const QWebEngineLoadingInfo& info) {
    if (!delegate_) return;
    switch (info.status()) {
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            delegate_->didFinish();
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            // erase returns 1 for a remembered refusal and forgets it, so a later failure of the
            // same address is reported.
            if (refused_.erase(text(info.url())) == 0) delegate_->didFail();
            break;
        case QWebEngineLoadingInfo::LoadStartedStatus:
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            // A stop is the window's own doing (a time-out) or a newer load.
            break;
    }
}

}  // namespace mirl
