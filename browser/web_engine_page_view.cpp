/*
 * Puts an engine page into a caller's layout and hands its navigation decisions to a function over
 * plain strings. Until setNavigationPredicate is called, the page accepts each navigation.
 */
#include "browser/web_engine_page_view.h"

#include <QWebEngineProfile>
#include <QWebEngineView>

#include "browser/web_engine_filtered_page.h"

namespace mirl {

WebEnginePageView::WebEnginePageView(QWidget* parent)
    : profile_(new QWebEngineProfile),
      page_(new WebEngineFilteredPage(profile_)),
      view_(new QWebEngineView(parent)) {
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    view_->setPage(page_);
}

WebEnginePageView::~WebEnginePageView() {
    // The widget may already be gone with its parent; the page and then the
    // profile are ours.
    delete view_.data();
    // The page goes before the profile, which has to outlive it.
    delete page_;
    delete profile_;
}

QWidget* WebEnginePageView::widget() { return view_; }

void WebEnginePageView::load(const std::string& url) {
    page_->load(QUrl(QString::fromStdString(url)));
}

void WebEnginePageView::setNavigationPredicate(std::function<bool(const std::string& url)> allows) {
    // The main-frame flag is dropped, so embedded frames are judged like the page itself. The
    // wrapper counts as a set predicate, so allows has to be callable.
    page_->setPredicate([allows = std::move(allows)](const QUrl& url, bool) {
        return allows(url.toString(QUrl::FullyEncoded).toStdString());
    });
}

}  // namespace mirl
