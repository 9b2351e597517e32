/*
 * Lets a predicate set by the owner decide navigations: with none set every request is accepted,
 * and a request for a new window gets no page.
 */
#include "browser/web_engine_filtered_page.h"

namespace mirl {

WebEngineFilteredPage::WebEngineFilteredPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent) {}

bool WebEngineFilteredPage::acceptNavigationRequest(const QUrl& url, NavigationType,
                                                    bool isMainFrame) {
    return !allows_ || allows_(url, isMainFrame);
}

QWebEnginePage* WebEngineFilteredPage::createWindow(WebWindowType) { return nullptr; }

}  // namespace mirl
