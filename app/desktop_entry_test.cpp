// The desktop entry offers MirlPlay in "Open With" for every kind of file
// the player opens: each extension it plays maps, through the desktop's
// MIME database, to types the entry's MimeType line lists.

#include <gtest/gtest.h>

#include <QFile>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <set>
#include <string>

#include "foundation/track_type.h"
#include "foundation/utility_file_types.h"

namespace mirl {
namespace {

QStringList entryMimeTypes() {
    const char* path = std::getenv("MIRL_DESKTOP_ENTRY");
    if (path == nullptr) ADD_FAILURE() << "MIRL_DESKTOP_ENTRY is not set";
    QFile entry(path == nullptr ? "" : path);
    if (!entry.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << (path == nullptr ? "" : path);
        return {};
    }
    const QRegularExpression line("^MimeType=(.*)$", QRegularExpression::MultilineOption);
    const auto match = line.match(QString::fromUtf8(entry.readAll()));
    if (!match.hasMatch()) return {};
    return match.captured(1).split(';', Qt::SkipEmptyParts);
}

// Canonical names, so an alias in the entry counts for its type.
QSet<QString> canonical(const QStringList& names) {
    QMimeDatabase database;
    QSet<QString> result;
    for (const QString& name : names) {
        const QMimeType type = database.mimeTypeForName(name);
        result.insert(type.isValid() ? type.name() : name);
    }
    return result;
}

std::set<std::string> playedExtensions() {
    std::set<std::string> extensions;
    for (TrackType kind : {TrackType::video, TrackType::audio}) {
        for (const std::string& extension : Utility::fileExtensionsByType().at(kind)) {
            extensions.insert(extension);
        }
    }
    for (const std::string& extension : Utility::playableFileExtensions()) {
        extensions.insert(extension);
    }
    return extensions;
}

// A name's glob can match types of other programs too (".ts" is also a
// translation source); pictures and texts are left to their own viewers,
// even where the player can show one (an animated GIF).
bool isMediaType(const QString& name) {
    return !name.startsWith("text/") && !name.startsWith("image/");
}

TEST(DesktopEntryTest, OffersEveryTypeThePlayerOpens) {
    const QSet<QString> listed = canonical(entryMimeTypes());
    ASSERT_FALSE(listed.isEmpty()) << "the entry lists no MimeType";
    QMimeDatabase database;
    QStringList missing;
    for (const std::string& extension : playedExtensions()) {
        const QString name = QString::fromStdString("file." + extension);
        for (const QMimeType& type : database.mimeTypesForFileName(name)) {
            if (!isMediaType(type.name()) || listed.contains(type.name())) continue;
            missing << QString::fromStdString(extension) + " (" + type.name() + ")";
        }
    }
    EXPECT_TRUE(missing.isEmpty())
        << "not in the desktop entry: " << missing.join(", ").toStdString();
}

TEST(DesktopEntryTest, OffersOwnContainersAndLinks) {
    const QStringList listed = entryMimeTypes();
    EXPECT_TRUE(listed.contains("application/x-mirl-encrypted-media"));
    EXPECT_TRUE(listed.contains("x-scheme-handler/mirl"));
}

}  // namespace
}  // namespace mirl
