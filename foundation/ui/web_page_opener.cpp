/*
 * Passes the address to the desktop through Qt; success means only that it was handed over, not
 * that the page loaded.
 */
#include "foundation/ui/web_page_opener.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "foundation/logger.h"

namespace mirl {

void openWebPage(const std::string& url) {
    if (!QDesktopServices::openUrl(QUrl(QString::fromStdString(url))))
        Logger::log("Cannot open the web page in the browser", Logger::Level::warning);
}

}  // namespace mirl
