/*
 * Forwards a page's report to a callback as UTF-8.
 */
#include "browser/web_page_reporter.h"

namespace mirl {

WebPageReporter::WebPageReporter(std::function<void(const std::string&)> received, QObject* parent)
    : QObject(parent), received_(std::move(received)) {}

void WebPageReporter::report(const QString& text) {
    // The cap counts UTF-16 units, not bytes.
    if (text.isEmpty() || text.size() > maximumReportLength) return;
    received_(text.toStdString());
}

}  // namespace mirl
