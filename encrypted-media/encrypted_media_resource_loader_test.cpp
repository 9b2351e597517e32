/*
 * Checks the loader against containers that are really sealed and reopened in a temporary folder.
 * Most cases build known plaintext, seal it with a 64 KiB chunk size, pass a request to the loader
 * through serve and compare the answer with a slice of the plaintext. The reader's cacheMissCount
 * stands for the number of chunks decrypted, which shows work that the bytes alone would not. The
 * last test plays a real clip and looks for plaintext left on disk.
 */
#include "encrypted-media/encrypted_media_resource_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "encrypted-media/encrypted_media_error.h"
#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_reader.h"
#include "encrypted-media/encrypted_media_test_support.h"
#include "encrypted-media/resource_loader_test_support.h"
#include "platform/media/testing/test_media.h"

namespace mirl {
namespace {

namespace format = EncryptedMediaFormat;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Answer;
using testing::dataRequest;
using testing::password;
using testing::serve;
using testing::slice;
using testing::waitUntil;

// Cases write their offsets as multiples of this, so it must stay the size the files are sealed
// with for the boundaries to fall where the labels say.
constexpr std::uint32_t chunk = 65536;

// Answers carry a general error with text, domain and code, so expected cases are compared through
// their description.
std::string descriptionOf(EncryptedMediaError::Case kind) {
    return EncryptedMediaError(kind).description();
}

class EncryptedLoaderTest : public testing::TemporaryFolderTest {
  protected:
    // Seals `plain` as `name` (whose extension the container keeps) and
    // opens it.
    std::shared_ptr<EncryptedMediaReader> seal(const std::vector<std::uint8_t>& plain,
                                               const std::string& name,
                                               std::uint32_t chunkSize = chunk) {
        testing::writeFile(path(name), plain);
        return sealFile(path(name), chunkSize);
    }
    std::shared_ptr<EncryptedMediaReader> sealFile(const fs::path& plainFile,
                                                   std::uint32_t chunkSize = chunk) {
        // The suffix is added to the whole name, so basic.mp4 becomes basic.mp4.mirl; the playback
        // test expects exactly that entry in its folder.
        const auto sealed = path(plainFile.filename().string() + ".mirl");
        testing::seal(plainFile, sealed, chunkSize);
        return format::open(sealed, password);
    }
    std::shared_ptr<EncryptedMediaResourceLoader> loaderFor(
        std::shared_ptr<EncryptedMediaReader> reader) {
        return std::make_shared<EncryptedMediaResourceLoader>(std::move(reader));
    }
};

// Pattern bytes with sync bytes placed at the given offsets (and nowhere
// else, so a run is exactly what the case intends).
std::vector<std::uint8_t> withSyncBytes(std::size_t size, const std::vector<std::size_t>& at) {
    // The pattern's own 0x47 bytes are changed to 0x46 before the wanted ones are placed. In the
    // other order the wanted ones would be wiped as well. Each offset must be below size.
    auto bytes = testing::patternBytes(size);
    for (auto& byte : bytes)
        if (byte == 0x47) byte = 0x46;
    for (auto offset : at) bytes[offset] = 0x47;
    return bytes;
}

TEST_F(EncryptedLoaderTest, TransportStreamSniffAndVirtualURL) {
    // Fills offsets 0 to 375 with sync bytes. Any start s then finds s and s + 188 but not s +
    // 376, so the longest run is two, one short of a match.
    std::vector<std::size_t> everyOffsetTwice;
    for (std::size_t s = 0; s < 188; ++s) {
        everyOffsetTwice.push_back(s);
        everyOffsetTwice.push_back(s + 188);
    }
    struct Case {
        const char* label;
        std::vector<std::uint8_t> plain;
        std::string name;
        bool transportStream;
        std::string extension;
    };
    // The first two cases sit on either side of the minimum length: the same three sync bytes are
    // refused in 563 bytes and accepted in 564. The third uses 187, the last start the sniff
    // tries. The final case shows that a detected stream gets "ts" even when no extension was
    // stored.
    const std::vector<Case> cases = {
        {"563 bytes never", withSyncBytes(563, {0, 188, 376}), "a.mp4", false, "mp4"},
        {"564 bytes with three packets", withSyncBytes(564, {0, 188, 376}), "b.mp4", true, "ts"},
        {"run starting at 187", withSyncBytes(1128, {187, 375, 563}), "c.mov", true, "ts"},
        {"two in a row at every offset", withSyncBytes(1128, everyOffsetTwice), "d.mp4", false,
         "mp4"},
        {"no stored extension", withSyncBytes(2000, {}), "plain", false, "bin"},
        {"transport stream without extension", withSyncBytes(1128, {5, 193, 381}), "e", true, "ts"},
    };
    // The route ID must be a lower-case version 4 UUID: the fixed 4 is its version digit and
    // [89ab] its variant digit. The one capture group is the extension.
    const std::regex shape(
        "mirl-encrypted://asset/"
        "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}/media\\.([0-9a-z]+)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto loader = loaderFor(seal(c.plain, c.name));
        EXPECT_EQ(loader->presentsAsMPEGTS(), c.transportStream);
        const auto url = loader->virtualAssetURL();
        ASSERT_TRUE(url);
        std::smatch match;
        ASSERT_TRUE(std::regex_match(*url, match, shape)) << *url;
        EXPECT_EQ(match[1].str(), c.extension);
        auto asset = loader->makeAsset();
        ASSERT_TRUE(asset);
        EXPECT_EQ(asset->url(), *url);
        if (c.transportStream) {
            EXPECT_EQ(asset->options().overrideMIMEType, "video/mp2t");
        } else {
            // Without a detected stream the option must stay unset, leaving the type to be found
            // from the content information.
            EXPECT_FALSE(asset->options().overrideMIMEType);
        }
    }
}

TEST_F(EncryptedLoaderTest, CallerOptionsPassAndTheOverrideReplacesTheirs) {
    platform::media::AssetOptions options;
    options.userAgent = "";
    // makeAsset takes its options by value, so this object is unchanged by the first call and
    // serves for the second, where the sniffed type must win over video/mp4.
    options.overrideMIMEType = "video/mp4";
    auto plainLoader = loaderFor(seal(withSyncBytes(2000, {}), "a.mp4"));
    auto asset = plainLoader->makeAsset(options);
    EXPECT_EQ(asset->options().userAgent, "");
    EXPECT_EQ(asset->options().overrideMIMEType, "video/mp4");
    auto tsLoader = loaderFor(seal(withSyncBytes(1128, {0, 188, 376}), "b.mp4"));
    EXPECT_EQ(tsLoader->makeAsset(options)->options().overrideMIMEType, "video/mp2t");
}

// Both loaders share one container, so only the route ID made in each constructor can tell their
// URLs apart.
TEST_F(EncryptedLoaderTest, TwoLoadersOnOneReaderHaveTheirOwnURLs) {
    auto reader = seal(withSyncBytes(2000, {}), "a.mp4");
    auto first = loaderFor(reader);
    auto second = loaderFor(reader);
    EXPECT_NE(first->virtualAssetURL(), second->virtualAssetURL());
}

TEST_F(EncryptedLoaderTest, ContentTypeFollowsTheAllowedList) {
    auto mp4 = loaderFor(seal(withSyncBytes(2000, {}), "a.mp4"));
    auto mkv = loaderFor(seal(withSyncBytes(2000, {}), "b.mkv"));
    auto ts = loaderFor(seal(withSyncBytes(1128, {0, 188, 376}), "c.mp4"));
    EXPECT_EQ(mp4->inferredContentTypeIdentifier(), "public.mpeg-4");
    // The registry gives no type for this extension, so the generic data type is reported in its
    // place.
    EXPECT_EQ(mkv->inferredContentTypeIdentifier(), "public.data");
    EXPECT_EQ(ts->inferredContentTypeIdentifier(), "public.mpeg-2-transport-stream");

    using List = std::optional<std::vector<std::string>>;
    struct Case {
        List allowed;
        std::string expected;
    };
    // A missing list and an empty one both mean no restriction. The exact type is chosen wherever
    // it stands in the list; failing that, the generic data type is preferred even when listed
    // second; with neither present, the first entry is taken.
    const std::vector<Case> cases = {
        {std::nullopt, "public.mpeg-4"},
        {List(std::vector<std::string>{}), "public.mpeg-4"},
        {List({"public.data", "public.mpeg-4"}), "public.mpeg-4"},
        {List({"public.movie", "public.data"}), "public.data"},
        {List({"public.movie", "public.audio"}), "public.movie"},
    };
    for (const auto& c : cases) EXPECT_EQ(mp4->resolvedContentType(c.allowed), c.expected);

    // Asks for content information and no data, so the answer can be checked without any bytes
    // being sent.
    auto request = std::make_shared<platform::media::ResourceLoadingRequest>(true, std::nullopt);
    const Answer answer = serve(*ts, request);
    ASSERT_TRUE(answer.finished);
    EXPECT_FALSE(answer.error);
    ASSERT_TRUE(answer.information);
    // This is the plaintext length, 1128 bytes, and not the larger size of the sealed file.
    EXPECT_EQ(answer.information->contentLength, 1128);
    EXPECT_TRUE(answer.information->byteRangeAccessSupported);
    EXPECT_TRUE(answer.information->entireLengthAvailableOnDemand);
    EXPECT_EQ(answer.information->contentType, "public.mpeg-2-transport-stream");
}

TEST_F(EncryptedLoaderTest, ServesExactBytesOfAClipForAnyRange) {
    const auto clip = platform::media::testing::testMediaPath("basic.mp4");
    const auto plain = testing::readFile(clip);
    // The cases reach past the second chunk boundary, so a shorter clip would make their expected
    // ranges meaningless.
    ASSERT_GT(plain.size(), 3u * chunk);
    auto loader = loaderFor(sealFile(clip));
    const auto size = static_cast<std::int64_t>(plain.size());
    struct Case {
        const char* label;
        std::int64_t offset, length;
        bool toEnd;
        std::int64_t expectedFrom, expectedTo;
    };
    // The second case runs from 65529 to 131085 and so touches three chunks. The third passes a
    // length of 10 that must be ignored, because it asks for everything to the end.
    const std::vector<Case> cases = {
        {"first bytes", 0, 100, false, 0, 100},
        {"across two chunk boundaries", chunk - 7, chunk + 20, false, chunk - 7, 2 * chunk + 13},
        {"to the end from the middle", 2 * chunk + 5, 10, true, 2 * chunk + 5, size},
        {"whole file", 0, size, false, 0, size},
        {"length past the end", size - 50, 1000, false, size - 50, size},
        {"negative offset starts at zero", -5, 300, false, 0, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Answer answer = serve(*loader, dataRequest(c.offset, c.length, c.toEnd));
        ASSERT_TRUE(answer.finished);
        EXPECT_FALSE(answer.error) << answer.error->description();
        EXPECT_EQ(answer.bytes, slice(plain, static_cast<std::size_t>(c.expectedFrom),
                                      static_cast<std::size_t>(c.expectedTo)));
    }
    // Polled, since a request may be finished a moment before the table stops counting it.
    EXPECT_TRUE(waitUntil([&] { return loader->activeRequestCount() == 0; }));
}

// The end itself is a valid position and one byte later is not. With 3 * 65536 + 11 = 196619
// bytes, offset 196619 gives an empty success and 196620 gives invalidRange.
TEST_F(EncryptedLoaderTest, RangesAtAndBeyondTheEnd) {
    const auto plain = testing::patternBytes(3 * chunk + 11);
    auto loader = loaderFor(seal(plain, "a.mp4"));
    const auto size = static_cast<std::int64_t>(plain.size());
    struct Case {
        const char* label;
        std::int64_t offset, length;
        bool toEnd;
        std::optional<EncryptedMediaError::Case> error;
    };
    const std::vector<Case> cases = {
        {"negative length", 10, -4, false, std::nullopt},
        {"zero length", 10, 0, false, std::nullopt},
        {"exactly at the end", size, 100, false, std::nullopt},
        {"exactly at the end, to the end", size, 0, true, std::nullopt},
        {"one byte beyond", size + 1, 100, false, EncryptedMediaError::Case::invalidRange},
        {"far beyond, to the end", size * 4, 0, true, EncryptedMediaError::Case::invalidRange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Answer answer = serve(*loader, dataRequest(c.offset, c.length, c.toEnd));
        ASSERT_TRUE(answer.finished);
        EXPECT_TRUE(answer.bytes.empty());
        if (c.error) {
            ASSERT_TRUE(answer.error);
            EXPECT_EQ(answer.error->description(), descriptionOf(*c.error));
            EXPECT_EQ(answer.error->domain(), "EncryptedMediaError");
        } else {
            EXPECT_FALSE(answer.error);
        }
    }
}

TEST_F(EncryptedLoaderTest, DamagedChunkFailsTheRequestAfterTheGoodBytes) {
    const auto plain = testing::patternBytes(5 * chunk);
    testing::writeFile(path("a.mp4"), plain);
    testing::seal(path("a.mp4"), path("a.mirl"), chunk);
    {
        // One flipped byte inside the third chunk's ciphertext.
        std::fstream file(path("a.mirl"), std::ios::in | std::ios::out | std::ios::binary);
        // Skips the header and two sealed chunks, each as long as its plaintext plus one
        // authentication tag, and lands 100 bytes into the third.
        const auto at = format::headerSize + 2 * (chunk + format::authenticationTagSize) + 100;
        file.seekg(at);
        char byte = 0;
        file.read(&byte, 1);
        // Flipping one bit is certain to change the byte, whatever its value; writing a fixed
        // value might not.
        byte = static_cast<char>(byte ^ 0x01);
        file.seekp(at);
        // The stream closes at the end of this block, which writes the byte out before the
        // container is opened again.
        file.write(&byte, 1);
    }
    auto loader = loaderFor(format::open(path("a.mirl"), password));
    const Answer answer = serve(*loader, dataRequest(0, 0, true));
    ASSERT_TRUE(answer.finished);
    ASSERT_TRUE(answer.error);
    // Its reader is open, so the password was right: the chunk is damaged.
    EXPECT_EQ(answer.error->description(), "The encrypted file is damaged.");
    EXPECT_EQ(answer.error->domain(), "EncryptedMediaError");
    EXPECT_EQ(answer.error->code(),
              static_cast<int>(EncryptedMediaError::Case::chunkAuthenticationFailed));
    // Pieces start at 0 and are one chunk long, so they line up with the sealed chunks: 131072
    // good bytes are delivered before the third one fails.
    EXPECT_EQ(answer.bytes, slice(plain, 0, 2 * chunk));
    // The loader itself goes on serving the intact chunks.
    const Answer later = serve(*loader, dataRequest(4 * chunk, 10));
    EXPECT_FALSE(later.error);
    EXPECT_EQ(later.bytes, slice(plain, 4 * chunk, 4 * chunk + 10));
}

TEST_F(EncryptedLoaderTest, ASeekDecryptsOnlyTheChunksItTouches) {
    const auto plain = testing::patternBytes(12 * chunk);
    auto reader = seal(plain, "a.mp4");
    auto loader = loaderFor(reader);
    struct Case {
        const char* label;
        std::int64_t offset, length;
        std::uint64_t decryptions;
    };
    // The order matters, as the second case counts on the chunk cached by the first. Chunk 0 is
    // avoided because the sniff has already decrypted it. The third case covers 524278 to 524298,
    // ten bytes in each of chunks 7 and 8. The last would count 2 if the loader read even one byte
    // too far.
    const std::vector<Case> cases = {
        {"inside one chunk", 5 * chunk + 100, 1000, 1},
        {"the same place again", 5 * chunk + 200, 1000, 0},
        {"across a boundary", 8 * chunk - 10, 20, 2},
        {"a whole aligned chunk", 10 * chunk, chunk, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Counted as a difference, because the sniff and the earlier cases have already added
        // misses.
        const auto before = reader->cacheMissCount();
        const Answer answer = serve(*loader, dataRequest(c.offset, c.length));
        ASSERT_TRUE(answer.finished);
        EXPECT_EQ(answer.bytes, slice(plain, static_cast<std::size_t>(c.offset),
                                      static_cast<std::size_t>(c.offset + c.length)));
        EXPECT_EQ(reader->cacheMissCount() - before, c.decryptions);
    }
}

// Ranges start a little over two chunks apart and are three chunks and a byte long, so neighbours
// overlap and compete for the same chunks. The last starts at 917623 and ends at 1114232, still
// inside the 1310723 bytes.
TEST_F(EncryptedLoaderTest, ConcurrentRequestsAllGetTheirBytes) {
    const auto plain = testing::patternBytes(20 * chunk + 3);
    auto loader = loaderFor(seal(plain, "a.mp4"));
    constexpr int count = 8;
    // Sized before the threads start, so each writes its own element and the vector never moves
    // while they run.
    std::vector<Answer> answers(count);
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        // The index is captured by value, because the loop changes it while the threads are
        // running.
        threads.emplace_back([&, i] {
            const std::int64_t offset = i * 2 * chunk + 17 * i;
            answers[static_cast<std::size_t>(i)] =
                serve(*loader, dataRequest(offset, 3 * chunk + 1));
        });
    }
    for (auto& thread : threads) thread.join();
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const std::size_t offset = static_cast<std::size_t>(i * 2 * chunk + 17 * i);
        EXPECT_FALSE(answers[static_cast<std::size_t>(i)].error);
        EXPECT_EQ(answers[static_cast<std::size_t>(i)].bytes,
                  slice(plain, offset, offset + 3 * chunk + 1));
    }
}

// Requests that must end unanswered: no bytes, no finish, no error.
TEST_F(EncryptedLoaderTest, WithdrawnCancelledAndOrphanedRequestsStayUnanswered) {
    const auto plain = testing::patternBytes(4 * chunk);
    auto reader = seal(plain, "a.mp4");
    enum class Stop { layerWithdraws, loaderCancelled, loaderDropped, withdrawnBeforeArrival };
    for (Stop stop : {Stop::layerWithdraws, Stop::loaderCancelled, Stop::loaderDropped,
                      Stop::withdrawnBeforeArrival}) {
        SCOPED_TRACE(static_cast<int>(stop));
        auto loader = loaderFor(reader);
        // Lets the dropped case see when the loader is really gone, without keeping it alive.
        std::weak_ptr<EncryptedMediaResourceLoader> weakLoader = loader;
        // Beyond the chunk the sniff decrypted, so any serving would show.
        auto request = dataRequest(2 * chunk, 0, true);
        const auto decryptionsBefore = reader->cacheMissCount();
        {
            // Holds the workers back until the block ends, so the accepted request is still
            // waiting when it is stopped. Without this it might be served first.
            testing::WorkerBlocker blocker;
            if (stop == Stop::withdrawnBeforeArrival) request->cancel();
            // Accepted even when the request was withdrawn beforehand; that case is left for the
            // worker to notice.
            ASSERT_TRUE(loader->shouldWaitForLoadingOfRequestedResource(request));
            switch (stop) {
                case Stop::layerWithdraws:
                    request->cancel();
                    loader->didCancelLoadingRequest(request);
                    break;
                case Stop::loaderCancelled:
                    loader->cancel();
                    // Checked at once and not polled: cancel must empty the table before it
                    // returns.
                    EXPECT_EQ(loader->activeRequestCount(), 0u);
                    break;
                case Stop::loaderDropped:
                    // This is the last strong reference here, and the accepted work holds just a
                    // weak one, so the loader can go while its request is waiting.
                    loader.reset();
                    break;
                case Stop::withdrawnBeforeArrival:
                    break;
            }
        }
        if (loader) {
            EXPECT_TRUE(waitUntil([&] { return loader->activeRequestCount() == 0; }));
        } else {
            EXPECT_TRUE(waitUntil([&] { return weakLoader.expired(); }));
        }
        // The work item has run (or been dropped): nothing reached the request.
        std::uint8_t byte = 0;
        // Tries for one byte at the request's own offset and allows 50 milliseconds for a late
        // answer to show itself.
        EXPECT_EQ(request->take(2 * chunk, &byte, 1, std::chrono::milliseconds(50)), 0u);
        EXPECT_EQ(reader->cacheMissCount(), decryptionsBefore);
        EXPECT_FALSE(request->isFinished());
        EXPECT_FALSE(request->error());
    }
}

TEST_F(EncryptedLoaderTest, CancelRefusesLaterRequestsAndDropsDecryptedChunks) {
    const auto plain = testing::patternBytes(4 * chunk);
    auto reader = seal(plain, "a.mp4");
    auto loader = loaderFor(reader);
    ASSERT_EQ(serve(*loader, dataRequest(0, 10)).bytes, slice(plain, 0, 10));
    // A withdrawal of a request that is done changes nothing.
    auto done = dataRequest(chunk, 10);
    ASSERT_TRUE(serve(*loader, done).finished);
    loader->didCancelLoadingRequest(done);
    EXPECT_TRUE(done->isFinished());
    EXPECT_FALSE(done->error());

    loader->cancel();
    // A repeated cancel must change nothing.
    loader->cancel();
    EXPECT_TRUE(loader->isCancelled());
    EXPECT_FALSE(loader->shouldWaitForLoadingOfRequestedResource(dataRequest(0, 10)));
    const auto before = reader->cacheMissCount();
    reader->readPlaintext(0, 10);
    // Chunk 0 was decrypted for the sniff and the first request, so without the clearing this read
    // would be a hit. It also shows that the reader still works after its loader was cancelled.
    EXPECT_EQ(reader->cacheMissCount(), before + 1);
}

// Restores TMPDIR when the case ends.
class TemporaryDirectoryOverride {
  public:
    explicit TemporaryDirectoryOverride(const fs::path& folder) {
        // The old value is copied into a string before setenv runs, since the pointer from getenv
        // may not outlive that call.
        if (const char* old = std::getenv("TMPDIR")) previous_ = old;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryDirectoryOverride() {
        if (previous_) {
            ::setenv("TMPDIR", previous_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

  private:
    // Empty when the variable was not set at all, so that the destructor removes it instead of
    // setting it to something.
    std::optional<std::string> previous_;
};

// Regular files directly in `folder` whose bytes are the plaintext.
std::vector<fs::path> plaintextCopies(const fs::path& folder,
                                      const std::vector<std::uint8_t>& plain) {
    std::vector<fs::path> copies;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::error_code ignored;
        // Comparing sizes first avoids reading unrelated files in full. An entry whose state
        // cannot be read is skipped, and a folder that cannot be opened gives an empty list.
        if (!entry.is_regular_file(ignored) || entry.file_size(ignored) != plain.size()) continue;
        if (testing::readFile(entry.path()) == plain) copies.push_back(entry.path());
    }
    return copies;
}

TEST_F(EncryptedLoaderTest, AClipPlaysAndSeeksWithoutPlaintextOnDisk) {
    const auto clip = platform::media::testing::testMediaPath("basic.mp4");
    const auto plain = testing::readFile(clip);
    // Taken before the override below, because this lookup itself follows TMPDIR.
    const fs::path systemTemporary = fs::temp_directory_path();
    // Copies that were there beforehand are noted, so the final check looks only for a change.
    const auto copiesBefore = plaintextCopies(systemTemporary, plain);
    fs::create_directories(path("tmp"));
    TemporaryDirectoryOverride temporary(path("tmp"));

    auto loader = loaderFor(sealFile(clip));
    auto asset = loader->makeAsset();
    ASSERT_TRUE(asset);
    double landedAt = -1;
    // A fatal assertion inside a helper returns from the helper alone; this wrapper ends the test
    // as well.
    ASSERT_NO_FATAL_FAILURE(testing::playAndSeek(asset, 2.5, &landedAt));
    EXPECT_NEAR(landedAt, 2.5, 0.05);
    loader->cancel();

    EXPECT_THAT(testing::folderEntries(path("tmp")), ::testing::IsEmpty());
    // The clip is sealed from where it already lies, so any plain copy in this folder would show
    // up as an extra entry.
    EXPECT_THAT(testing::folderEntries(folder_), ::testing::ElementsAre("basic.mp4.mirl", "tmp"));
    EXPECT_EQ(plaintextCopies(systemTemporary, plain), copiesBefore);
}

}  // namespace
}  // namespace mirl
