/*
 * Exercises the local loader against real files in a temporary folder: which paths open, when the
 * descriptor closes, the limits of direct reads, and whole requests answered on workers. Requests
 * go either through the serve() helper, whose answer holds the bytes, information and error, or
 * straight to the delegate methods when a test needs to step in between. Expected bytes are slices
 * of the generated pattern that was written to the file. The last test plays a real clip through
 * the asset.
 */
#include "encrypted-media/local_mpegts_resource_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "encrypted-media/encrypted_media_test_support.h"
#include "encrypted-media/local_mpegts_resource_loader_error.h"
#include "encrypted-media/resource_loader_test_support.h"
#include "platform/media/testing/test_media.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Answer;
using testing::dataRequest;
using testing::serve;
using testing::slice;
using testing::waitUntil;
using Error = LocalMPEGTSResourceLoaderError;

// Counts through /proc, so it needs Linux. The descriptor the directory iterator itself opens is
// counted on each call, so only differences between two counts mean anything.
std::size_t openDescriptorCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

using LocalMPEGTSLoaderTest = testing::TemporaryFolderTest;

TEST_F(LocalMPEGTSLoaderTest, OnlyARegularFileOpensAndNothingLeaks) {
    fs::create_directories(path("folder"));
    // A blocking read-only open of a pipe without a writer would wait forever, so this entry also
    // shows that the constructor does not hang.
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    const std::vector<fs::path> refused = {path("folder"), path("missing.ts"), "/dev/null",
                                           path("pipe")};
    const auto before = openDescriptorCount();
    for (const auto& target : refused) {
        SCOPED_TRACE(target.string());
        try {
            LocalMPEGTSResourceLoader loader(target);
            ADD_FAILURE() << "expected invalidFile";
        } catch (const Error& error) {
            EXPECT_EQ(error.kind(), Error::Case::invalidFile);
        }
    }
    // The folder, the device and the pipe can be opened before being refused, so an equal count
    // shows that the constructor closed them again.
    EXPECT_EQ(openDescriptorCount(), before);
}

TEST_F(LocalMPEGTSLoaderTest, CancelKeepsTheFileOpenAndDestructionClosesIt) {
    const auto plain = testing::patternBytes(1000);
    testing::writeFile(path("a.mp4"), plain);
    const auto before = openDescriptorCount();
    auto loader = std::make_shared<LocalMPEGTSResourceLoader>(path("a.mp4"));
    EXPECT_EQ(loader->fileLength(), 1000u);
    EXPECT_EQ(openDescriptorCount(), before + 1);
    loader->cancel();
    EXPECT_FALSE(loader->shouldWaitForLoadingOfRequestedResource(dataRequest(0, 10)));
    // Cancelling refuses requests only; direct reads still work because the descriptor stays open
    // until the loader is destroyed.
    EXPECT_EQ(loader->readFileData(0, 10), slice(plain, 0, 10));
    loader.reset();
    EXPECT_EQ(openDescriptorCount(), before);
}

TEST_F(LocalMPEGTSLoaderTest, ReadFileDataLimits) {
    const auto plain = testing::patternBytes(5000);
    testing::writeFile(path("a.ts"), plain);
    LocalMPEGTSResourceLoader loader(path("a.ts"));
    EXPECT_TRUE(loader.readFileData(10, 0).empty());
    // An offset equal to the length is valid and yields nothing, while 5001 below is refused. The
    // read at 4990 is clipped from 100 bytes to the 10 that remain.
    EXPECT_TRUE(loader.readFileData(5000, 100).empty());
    EXPECT_EQ(loader.readFileData(4990, 100), slice(plain, 4990, 5000));
    for (auto [offset, length] : {std::pair<std::uint64_t, std::int64_t>{0, -1}, {5001, 1}}) {
        try {
            loader.readFileData(offset, length);
            ADD_FAILURE() << "expected invalidRange for " << offset << "/" << length;
        } catch (const Error& error) {
            EXPECT_EQ(error.kind(), Error::Case::invalidRange);
        }
    }
}

TEST_F(LocalMPEGTSLoaderTest, ServesRangesOfTheFile) {
    const auto plain = testing::patternBytes(1200000);
    testing::writeFile(path("a.mp4"), plain);
    auto loader = std::make_shared<LocalMPEGTSResourceLoader>(path("a.mp4"));
    const auto size = static_cast<std::int64_t>(plain.size());
    // The offset, length and toEnd fields describe the request; from and to bound the slice of the
    // file expected back, with 0 and 0 for no bytes.
    struct Case {
        const char* label;
        std::int64_t offset, length;
        bool toEnd;
        std::int64_t from, to;
        std::optional<Error::Case> error;
    };
    // The first case spans several pieces: three of 262144 bytes make 786432, and a fourth brings
    // the last 213568. A negative offset counts as 0 and a negative length as 0, so neither is an
    // error. In the second case toEnd overrides the length of 1.
    const std::vector<Case> cases = {
        {"a million bytes from the start", 0, 1000000, false, 0, 1000000, std::nullopt},
        {"to the end", 700001, 1, true, 700001, size, std::nullopt},
        {"negative offset", -3, 10, false, 0, 10, std::nullopt},
        {"negative length", 5, -1, false, 0, 0, std::nullopt},
        {"exactly at the end", size, 10, false, 0, 0, std::nullopt},
        {"beyond the end", size + 1, 10, false, 0, 0, Error::Case::invalidRange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Answer answer = serve(*loader, dataRequest(c.offset, c.length, c.toEnd));
        ASSERT_TRUE(answer.finished);
        EXPECT_EQ(answer.bytes,
                  slice(plain, static_cast<std::size_t>(c.from), static_cast<std::size_t>(c.to)));
        if (c.error) {
            ASSERT_TRUE(answer.error);
            EXPECT_EQ(answer.error->description(), Error(*c.error).description());
            EXPECT_EQ(answer.error->domain(), "LocalMPEGTSResourceLoaderError");
        } else {
            EXPECT_FALSE(answer.error);
        }
    }

    auto information =
        std::make_shared<platform::media::ResourceLoadingRequest>(true, std::nullopt);
    const Answer answer = serve(*loader, information);
    ASSERT_TRUE(answer.information);
    EXPECT_EQ(answer.information->contentLength, size);
    EXPECT_TRUE(answer.information->byteRangeAccessSupported);
    EXPECT_EQ(answer.information->contentType, "public.mpeg-2-transport-stream");
    using List = std::optional<std::vector<std::string>>;
    // The loader's own type wins when the list allows it, as in the last check. Otherwise the
    // generic data type is preferred, even when listed later, and without it the listed type is
    // used.
    EXPECT_EQ(loader->resolvedContentType(List({"public.movie", "public.data"})), "public.data");
    EXPECT_EQ(loader->resolvedContentType(List({"public.movie"})), "public.movie");
    EXPECT_EQ(loader->resolvedContentType(
                  List({"public.movie", "public.mpeg-2-transport-stream", "public.data"})),
              "public.mpeg-2-transport-stream");
}

TEST_F(LocalMPEGTSLoaderTest, AFileCutShortAfterOpeningEndsTheRequestAsTruncated) {
    const auto plain = testing::patternBytes(600000);
    testing::writeFile(path("a.mp4"), plain);
    auto loader = std::make_shared<LocalMPEGTSResourceLoader>(path("a.mp4"));
    // The loader still holds the length of 600000 from opening. The first piece brings 262144
    // bytes, the second comes back short with 37856, and the third read at 300000 gets nothing and
    // throws. The bytes sent before the failure stay delivered.
    fs::resize_file(path("a.mp4"), 300000);
    const Answer answer = serve(*loader, dataRequest(0, 600000));
    ASSERT_TRUE(answer.finished);
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->description(), Error(Error::Case::truncatedFile).description());
    EXPECT_EQ(answer.bytes, slice(plain, 0, 300000));
}

TEST_F(LocalMPEGTSLoaderTest, WithdrawnRequestStaysUnanswered) {
    testing::writeFile(path("a.mp4"), testing::patternBytes(100000));
    auto loader = std::make_shared<LocalMPEGTSResourceLoader>(path("a.mp4"));
    auto request = dataRequest(0, 0, true);
    {
        testing::WorkerBlocker blocker;
        ASSERT_TRUE(loader->shouldWaitForLoadingOfRequestedResource(request));
        // The request is withdrawn while the blocker is in scope, after it was accepted, so the
        // loader has an entry to withdraw.
        request->cancel();
        loader->didCancelLoadingRequest(request);
    }
    // Withdrawing leaves the entry in the table until its work item unregisters it, so the count
    // is polled rather than checked at once.
    EXPECT_TRUE(waitUntil([&] { return loader->activeRequestCount() == 0; }));
    EXPECT_FALSE(request->isFinished());
    EXPECT_FALSE(request->error());
}

TEST_F(LocalMPEGTSLoaderTest, AMislabeledTransportStreamPlaysThroughItsScheme) {
    const auto clip = platform::media::testing::testMediaPath("mislabeled.mp4");
    auto loader = std::make_shared<LocalMPEGTSResourceLoader>(clip);
    auto asset = loader->makeAsset();
    ASSERT_TRUE(asset);
    EXPECT_THAT(asset->url(), ::testing::StartsWith("mirl-local-mpegts://asset/"));
    EXPECT_THAT(asset->url(), ::testing::EndsWith("/media.ts"));
    // The 36 is the length of a UUID in text form: 32 hex digits and 4 hyphens.
    EXPECT_EQ(asset->url().size(), std::string("mirl-local-mpegts://asset/").size() + 36 +
                                       std::string("/media.ts").size());
    EXPECT_EQ(asset->options().overrideMIMEType, "video/mp2t");

    ASSERT_NO_FATAL_FAILURE(testing::playAndSeek(asset, 1.5));
    // The loader is cancelled while the asset still exists, the order its class requires.
    loader->cancel();
}

}  // namespace
}  // namespace mirl
