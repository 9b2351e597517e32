// The front-cover search over real files: covers written by the ffmpeg
// muxers into MP3 (ID3 picture), M4A (cover atom), FLAC (picture block)
// and Matroska (cover attachment); album-art files next to the media; and
// the desktop's thumbnail cache. Also the renderer's sizing and cropping.
#include "app/now_playing_artwork_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/desktop_thumbnail_cache.h"
#include "app/mpris_artwork_file.h"
#include "app/now_playing_artwork_renderer.h"
#include "foundation/url.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Level = NowPlayingArtworkLoadResult::Message::Level;

// The process id in the name keeps test runs going on at the same time out of each other's files.
const fs::path scratch = fs::temp_directory_path() / ("mirl-artwork-" + std::to_string(::getpid()));

// The added options let ffmpeg overwrite old output and keep it from waiting on the terminal. A
// failed ASSERT leaves only this helper, so the calling test goes on and fails again later where
// it needs the file.
void run(const std::string& command) {
    ASSERT_EQ(std::system((command + " -loglevel error -y -nostdin").c_str()), 0) << command;
}

// A 1 s tone with a 3000 x 2000 cover, in the named container.
fs::path mediaWithCover(const std::string& extension) {
    fs::create_directories(scratch);
    const fs::path cover = scratch / "cover.jpg";
    // The cover is made once and shared by the containers, since each case asks for the same
    // picture.
    if (!fs::exists(cover)) {
        run("ffmpeg -f lavfi -i color=c=blue:s=3000x2000 -frames:v 1 " + cover.string());
    }
    const fs::path media = scratch / ("tagged." + extension);
    const std::string tone = "ffmpeg -f lavfi -i sine=d=1 ";
    // ID3 tells kinds of picture apart, and the comment tag is how the ffmpeg muxer is told that
    // this one is the front cover.
    if (extension == "mp3") {
        run(tone + "-i " + cover.string() +
            " -map 0 -map 1 -c:a libmp3lame -c:v copy -id3v2_version 3"
            " -metadata:s:v comment='Cover (front)' " +
            media.string());
    } else if (extension == "mka") {
        // Matroska carries the cover as an attached file rather than a video stream, so it is
        // added with -attach and needs its MIME type spelled out.
        run(tone + "-c:a flac -attach " + cover.string() +
            " -metadata:s:t mimetype=image/jpeg -metadata:s:t filename=cover.jpg " +
            media.string());
    } else {
        // What remains is flac and m4a, which differ here in the audio codec alone. The
        // attached_pic disposition marks the video stream as a cover instead of a film of one
        // frame.
        const std::string codec = extension == "flac" ? "flac" : "aac";
        run(tone + "-i " + cover.string() + " -map 0 -map 1 -c:a " + codec +
            " -c:v copy -disposition:v attached_pic " + media.string());
    }
    return media;
}

// The format follows from the extension in the name, since save is given no other hint.
fs::path imageFile(const std::string& name, int width, int height) {
    fs::create_directories(scratch);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const fs::path path = scratch / name;
    EXPECT_TRUE(image.save(QString::fromStdString(path.string())));
    return path;
}

std::string fileURL(const fs::path& path) { return URL::fileURL(path.string()).absoluteString(); }

// Keeps the order of the messages, which lets the tests compare the whole course of a search in
// one check.
std::vector<std::string> texts(const NowPlayingArtworkLoadResult& result) {
    std::vector<std::string> lines;
    for (const auto& message : result.messages) lines.push_back(message.text);
    return lines;
}

// Stays false for the whole run, so these searches go on to their natural end.
const std::atomic<bool> goOn{false};

class NowPlayingArtworkLoaderTest : public ::testing::TestWithParam<std::string> {
  protected:
    // Runs once after the last container case. The error_code overload keeps a failed removal from
    // throwing, and the helpers create the folder again if other tests still need it.
    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(scratch, ignored);
    }
};

TEST_P(NowPlayingArtworkLoaderTest, TheEmbeddedCoverBecomesABoundedThumbnail) {
    const fs::path media = mediaWithCover(GetParam());
    const NowPlayingArtworkLoadResult result =
        NowPlayingArtworkLoader::loadFrontCover(fileURL(media), {}, goOn);
    ASSERT_TRUE(result.image) << ::testing::PrintToString(texts(result));
    // The shorter side goes from 2000 to 768, a scale of 0.384, so the longer one becomes 3000 *
    // 0.384 = 1152.
    EXPECT_EQ(result.image->size(), QSize(1152, 768));
    // A single message means that the embedded picture was decoded at the first try and the search
    // ended there.
    EXPECT_THAT(texts(result), ElementsAre("Artwork resolution: 3000x2000"));
}

INSTANTIATE_TEST_SUITE_P(Containers, NowPlayingArtworkLoaderTest,
                         ::testing::Values("mp3", "m4a", "flac", "mka"));

TEST(NowPlayingArtworkLoaderSearchTest, WithoutACoverTheAlbumArtTracksAreTriedInOrder) {
    fs::create_directories(scratch);
    const fs::path media = scratch / "plain.m4a";
    run("ffmpeg -f lavfi -i sine=d=1 -c:a aac " + media.string());
    // The shape limit is 64 to 1, so a height of 100 allows a width of 6400 and this picture is
    // just beyond it.
    const fs::path wide = imageFile("wide.png", 6500, 100);
    const fs::path square = imageFile("square.png", 600, 600);
    const std::vector<NowPlayingArtworkTrack> tracks{
        {true, true, std::nullopt},             // no file name
        {false, true, "/nowhere/ignored.png"},  // not album art
        {true, true, (scratch / "missing.png").string()},
        {true, true, wide.string()},  // too strange a shape to decode
        {true, true, square.string()},
    };
    const NowPlayingArtworkLoadResult result =
        NowPlayingArtworkLoader::loadFrontCover(fileURL(media), tracks, goOn);
    ASSERT_TRUE(result.image);
    EXPECT_EQ(result.image->size(), QSize(600, 600)) << "small pictures are not reduced";
    // The track that is not album art leaves no line at all, while each other failing track
    // reports its reason before the next one is tried. A success ends the list without a closing
    // message.
    EXPECT_THAT(texts(result),
                ElementsAre("Embedded front cover artwork metadata not found",
                            "External artwork track is missing external-filename",
                            "Reading external artwork file",
                            "Failed to create image source for external artwork file",
                            "Reading external artwork file", "Artwork resolution: 6500x100",
                            "Artwork is too large to decode", "Unable to create artwork thumbnail",
                            "Reading external artwork file", "Artwork resolution: 600x600"));
    EXPECT_EQ(result.messages[1].level, Level::error);
    // A message about an external file names that file rather than the media being searched, so
    // the log shows which track failed.
    EXPECT_EQ(result.messages[2].url, fileURL(scratch / "missing.png"));
}

TEST(NowPlayingArtworkLoaderSearchTest, EncryptedAndUnreadableMediaGiveOneMessageAndNoPicture) {
    // A usable kind of track is passed along on purpose: encrypted media ends the whole search, so
    // the external picture is not tried either.
    const NowPlayingArtworkLoadResult encrypted = NowPlayingArtworkLoader::loadFrontCover(
        "file:///videos/locked.mirl", {{true, true, "/videos/cover.png"}}, goOn);
    EXPECT_FALSE(encrypted.image);
    EXPECT_THAT(texts(encrypted),
                ElementsAre("Skipping direct artwork probing for encrypted media"));

    const NowPlayingArtworkLoadResult missing =
        NowPlayingArtworkLoader::loadFrontCover("file:///nowhere/gone.mp3", {}, goOn);
    EXPECT_FALSE(missing.image);
    // A failed read of the media is a warning and not the end: the search goes on to the track
    // list, finds it empty and adds the closing message.
    ASSERT_EQ(missing.messages.size(), 2u);
    EXPECT_THAT(missing.messages[0].text,
                HasSubstr("Unable to load embedded artwork metadata domain="));
    EXPECT_EQ(missing.messages[0].level, Level::warning);
    EXPECT_EQ(missing.messages[1].text, "Did not find front cover artwork");
}

TEST(NowPlayingArtworkSizingTest, ThumbnailAndBoundsSizes) {
    struct Case {
        int width, height, thumbnail;
        QSizeF bounds;
    };
    // The thumbnail limit and the bounds part ways for small pictures: 1000 x 500 stays at 1000
    // pixels, yet its bounds are raised by 768 / 500 to 1536 x 768. With 20000 x 768 the thumbnail
    // is capped at 4096 while the bounds keep the full shape.
    for (const Case& c : std::vector<Case>{{3000, 2000, 1152, {3000, 2000}},
                                           {1000, 500, 1000, {1536, 768}},
                                           {300, 300, 300, {768, 768}},
                                           {500, 1000, 1000, {768, 1536}},
                                           {20000, 768, 4096, {20000, 768}},
                                           {600, 600, 600, {768, 768}}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(NowPlayingArtworkLoader::thumbnailMaxPixelSize(c.width, c.height), c.thumbnail);
        EXPECT_EQ(NowPlayingArtworkRenderer::scaledBoundsSize(
                      QImage(c.width, c.height, QImage::Format_RGB32)),
                  c.bounds);
    }
    // A side below 1 gives no ratio to work with, so the default comes back whatever the other
    // side is.
    EXPECT_EQ(NowPlayingArtworkLoader::thumbnailMaxPixelSize(0, 500), 768);
    EXPECT_EQ(NowPlayingArtworkLoader::thumbnailMaxPixelSize(500, -1), 768);
}

TEST(NowPlayingArtworkSizingTest, RenderingCropsTheCentreAndKeepsOnlyPNGBytes) {
    // Three bands; a square render keeps only the middle one.
    QImage bands(300, 100, QImage::Format_RGB32);
    // The outer bands are red, so a crop that is off centre or a squeeze of the full width would
    // bring red into the square.
    bands.fill(Qt::red);
    for (int y = 0; y < 100; ++y) {
        for (int x = 100; x < 200; ++x) bands.setPixel(x, y, qRgb(0, 255, 0));
    }
    const QImage square = NowPlayingArtworkRenderer::renderCGImage(bands, {768, 768});
    EXPECT_EQ(square.size(), QSize(768, 768));
    // The two samples sit near opposite corners, a few pixels in from the edge, and together show
    // that the green band fills the square.
    EXPECT_EQ(QColor(square.pixel(5, 5)), QColor(0, 255, 0));
    EXPECT_EQ(QColor(square.pixel(762, 762)), QColor(0, 255, 0));

    const auto artwork = NowPlayingArtworkRenderer::makeItem(bands);
    // The height of 100 is raised to 768, a factor of 7.68, and the width of 300 follows to 2304.
    EXPECT_EQ(artwork->boundsSize(), QSizeF(2304, 768));
    EXPECT_EQ(artwork->image({100, 100}).size(), QSize(2304, 768)) << "the desktop scales it";

    // Empty data takes the blank path: a size of 0 x 0 falls back to the bounds, and any other
    // size is used as asked.
    const NowPlayingArtwork blank({768, 768}, QByteArray());
    EXPECT_EQ(blank.image({0, 0}).size(), QSize(768, 768));
    EXPECT_EQ(blank.image({32, 16}).size(), QSize(32, 16));
}

TEST(DesktopThumbnailCacheTest, OnlyAThumbnailOfTheFilesPresentVersionIsUsed) {
    const fs::path cache = scratch / "cache";
    // The variable changes for the whole process, so it has to be set before the first lookup in
    // this test.
    ASSERT_EQ(::setenv("XDG_CACHE_HOME", cache.c_str(), 1), 0);
    const fs::path video = scratch / "holiday film.mp4";
    fs::create_directories(scratch);
    std::ofstream(video) << "not really a video";
    struct stat status {};
    ASSERT_EQ(::stat(video.c_str(), &status), 0);

    const std::string url = fileURL(video);
    EXPECT_FALSE(DesktopThumbnailCache::thumbnail(url));

    // Desktop thumbnails are stored under the MD5 of the file's URL in hex, so the test must hash
    // exactly the text that it passes to the lookup.
    const QString name = QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(url), QCryptographicHash::Md5).toHex());
    fs::create_directories(cache / "thumbnails" / "large");
    const auto writeThumbnail = [&](long mtime) {
        QImage thumbnail(256, 144, QImage::Format_RGB32);
        thumbnail.fill(Qt::yellow);
        // The two text entries tie the picture to its file: one names the URL, the other the
        // modification time it was made from.
        thumbnail.setText("Thumb::URI", QString::fromStdString(url));
        thumbnail.setText("Thumb::MTime", QString::number(mtime));
        ASSERT_TRUE(
            thumbnail.save(QString::fromStdString((cache / "thumbnails" / "large").string()) + "/" +
                           name + ".png"));
    };
    // Both calls write the same file name, so the second replaces the outdated picture and nothing
    // but the recorded time differs between the two lookups.
    writeThumbnail(status.st_mtim.tv_sec - 60);
    EXPECT_FALSE(DesktopThumbnailCache::thumbnail(url)) << "made from an older version";
    writeThumbnail(status.st_mtim.tv_sec);
    const std::optional<QImage> found = DesktopThumbnailCache::thumbnail(url);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->size(), QSize(256, 144));
    EXPECT_FALSE(DesktopThumbnailCache::thumbnail("https://example.com/a.mp4"));
}

TEST(MprisArtworkFileTest, OnePNGAtATimeInTheRuntimeFolder) {
    const fs::path runtime = scratch / "runtime";
    fs::create_directories(runtime);
    ASSERT_EQ(::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1), 0);
    // Lists the folder afresh on each call, so a file left over from an earlier picture would show
    // up in the count.
    const auto files = [&] {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(runtime)) found.push_back(entry.path());
        return found;
    };
    QImage cover(3000, 2000, QImage::Format_RGB32);
    cover.fill(Qt::blue);
    const auto first = NowPlayingArtworkRenderer::makeItem(cover);
    // A square of 900 is already above 768 on its shorter side and keeps its size, which tells it
    // apart from the first picture by dimensions alone.
    const auto second = NowPlayingArtworkRenderer::makeItem(cover.copy(0, 0, 900, 900));
    {
        // The inner scope ends the object's life before the last check, which looks at what its
        // destruction leaves in the folder.
        MprisArtworkFile file;
        const std::optional<std::string> url = file.show(first);
        ASSERT_TRUE(url);
        ASSERT_EQ(files().size(), 1u);
        EXPECT_EQ(fileURL(files().front()), *url);
        EXPECT_EQ(QImage(QString::fromStdString(files().front().string())).size(),
                  QSize(3000, 2000));
        EXPECT_EQ(file.show(first), url) << "the same picture is not written again";

        const std::optional<std::string> next = file.show(second);
        ASSERT_TRUE(next);
        EXPECT_NE(next, url) << "a new picture gets a new name, so the desktop reloads it";
        ASSERT_EQ(files().size(), 1u);
        EXPECT_EQ(QImage(QString::fromStdString(files().front().string())).size(), QSize(900, 900));
        EXPECT_FALSE(file.show(nullptr));
        EXPECT_TRUE(files().empty());
        // Showing a picture again puts a file back, so that the check after the scope has
        // something to prove.
        EXPECT_TRUE(file.show(first));
    }
    EXPECT_TRUE(files().empty()) << "nothing is left behind";
}

}  // namespace
}  // namespace mirl
