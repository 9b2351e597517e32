#include "app/desktop_thumbnail_cache.h"

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QFile>
#include <QImageReader>

#include "app/now_playing_artwork_loader.h"
#include "foundation/url.h"
#include "platform/files/base_folders.h"

namespace mirl {

namespace {

// Largest first: the entry's artwork wants a big picture.
constexpr const char* sizeFolders[] = {"xx-large", "x-large", "large", "normal"};

std::uint32_t bigEndian(const QByteArray& bytes, qsizetype at) {
    std::uint32_t value = 0;
    for (int index = 0; index < 4; ++index) {
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + index]);
    }
    return value;
}

// The text a PNG keeps under `key` in its header chunks (before the image
// data). Qt's own text reading splits keys at ':', and the cache's keys hold
// "::", so the chunks are read here.
std::optional<QByteArray> pngText(const QString& path, const QByteArray& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Text chunks of thumbnails sit in the first few kilobytes.
    const QByteArray bytes = file.read(64 * 1024);
    qsizetype at = 8;
    while (at + 12 <= bytes.size()) {
        const std::uint32_t length = bigEndian(bytes, at);
        const QByteArray type = bytes.mid(at + 4, 4);
        if (type == "IDAT" || length > static_cast<std::uint32_t>(bytes.size() - at - 12)) break;
        if (type == "tEXt") {
            const QByteArray body = bytes.mid(at + 8, length);
            const qsizetype separator = body.indexOf('\0');
            if (separator >= 0 && body.left(separator) == key) return body.mid(separator + 1);
        }
        at += 12 + static_cast<qsizetype>(length);
    }
    return std::nullopt;
}

}  // namespace

std::optional<QImage> DesktopThumbnailCache::thumbnail(const std::string& url) {
    const std::optional<URL> parsed = URL::parse(url);
    if (!parsed || !parsed->isFileURL()) return std::nullopt;
    struct stat status {};
    if (::stat(parsed->path().c_str(), &status) != 0) return std::nullopt;
    // The cache names a thumbnail after the MD5 of the file's canonical URI.
    const std::string uri = URL::fileURL(parsed->path()).absoluteString();
    const QString name = QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(uri), QCryptographicHash::Md5).toHex() +
        ".png");
    const std::filesystem::path root = platform::files::BaseFolders::cacheHome() / "thumbnails";
    for (const char* folder : sizeFolders) {
        const QString path = QString::fromStdString((root / folder).string()) + "/" + name;
        // A thumbnail of an earlier version of the file is stale.
        if (pngText(path, "Thumb::MTime") != QByteArray::number(qlonglong(status.st_mtim.tv_sec))) {
            continue;
        }
        QImageReader reader(path, "png");
        std::vector<NowPlayingArtworkLoadResult::Message> ignored;
        if (std::optional<QImage> image =
                NowPlayingArtworkLoader::makeThumbnail(reader, uri, ignored)) {
            return image;
        }
    }
    return std::nullopt;
}

}  // namespace mirl
