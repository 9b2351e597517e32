/*
 * Sends the paths in a single D-Bus call and falls back to folders when the reply is an error.
 */
#include "welcome-privacy-history/ui/file_revealer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>
#include <set>

#include "foundation/logger.h"

namespace mirl::FileRevealer {

void reveal(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    QStringList uris;
    for (const auto& path : paths) {
        uris << QUrl::fromLocalFile(QString::fromStdString(path)).toString();
    }
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                                       "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    // ShowItems takes the URIs and a startup id, which is left empty.
    call << uris << QString();
    // Blocks the calling thread for up to five seconds; a timeout comes back as an error message
    // too and so leads to the folders.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ErrorMessage) return;
    Logger::log("No file manager shows items (" + reply.errorName().toStdString() +
                    "); opening their folders",
                Logger::Level::debug);
    // The set keeps each folder once: ten files from one folder open a single window request.
    std::set<QString> folders;
    for (const auto& path : paths) {
        folders.insert(QFileInfo(QString::fromStdString(path)).absolutePath());
    }
    for (const QString& folder : folders) QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

}  // namespace mirl::FileRevealer
