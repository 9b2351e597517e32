/*
 * Watches the web engine's requests and hands those the media rules recognise to a callback, with
 * the page they were made for.
 */
#include "browser/web_media_request_interceptor.h"

#include "browser/web_media_request_rules.h"

namespace mirl {

WebMediaRequestInterceptor::WebMediaRequestInterceptor(
    std::function<void(const WebMediaRequest&)> recorded, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), recorded_(std::move(recorded)) {}

void WebMediaRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const QUrl url = info.requestUrl();
    // QUrl keeps schemes in lower case, so exact comparison is enough.
    if (url.scheme() != "http" && url.scheme() != "https") return;
    const bool forElement = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMedia;
    // Only the path is judged: "/clip.mp4?t=1" is seen as "/clip.mp4".
    const auto kind = WebMediaRequestRules::kindOf(url.path().toStdString(), forElement);
    if (!kind) return;
    // Runs on the main thread (Qt 6), like the recorder.
    recorded_({url.toString(QUrl::FullyEncoded).toStdString(),
               info.firstPartyUrl().toString(QUrl::FullyEncoded).toStdString(), *kind});
}

}  // namespace mirl
