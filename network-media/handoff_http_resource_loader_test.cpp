/*
 * Runs the loader against a local test site, once through a real asset load and once by handing it
 * requests directly. The site can demand headers or delay its answers, which produces the failing
 * and pending cases. A manual clock drives the speed measurement, so no test waits for real
 * seconds to pass.
 */
#include "network-media/handoff_http_resource_loader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "network-media/testing/handoff_test_site.h"
#include "platform/media/testing/test_media.h"
#include "platform/media/testing/wait_until.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using platform::dispatch::ManualClock;
using platform::media::ResourceLoadingRequest;
using platform::media::testing::testMediaPath;
using platform::media::testing::waitUntil;
using testing::HandoffTestSite;

const HandoffHTTPResourceLoader::Headers pageHeaders = {{"Referer", "https://page.example/watch"},
                                                        {"Cookie", "session=abc"}};

// Gives each test its own site, clock and loaders. The site serves the directory that holds
// basic.mp4, so root has to stay declared before site.
class HandoffHTTPResourceLoaderTest : public ::testing::Test {
  protected:
    std::shared_ptr<HandoffHTTPResourceLoader> loaderFor(const std::string& path) {
        return std::make_shared<HandoffHTTPResourceLoader>(site.url(path), pageHeaders, clock);
    }

    fs::path root = fs::path(testMediaPath("basic.mp4")).parent_path();
    HandoffTestSite site{root};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

TEST_F(HandoffHTTPResourceLoaderTest, PlaysTheTargetWithThePageHeaders) {
    // The site insists on both headers, so the load can succeed only if the loader sends them.
    site.requireHeaders({"Referer", "Cookie"});
    const auto loader = loaderFor("/basic.mp4");
    EXPECT_TRUE(loader->assetURL().starts_with("mirl-handoff://asset/"));
    EXPECT_TRUE(loader->assetURL().ends_with("/media.mp4"));
    const auto asset = loader->makeAsset();
    const auto [info, error] = asset->loadInfoSynchronously();
    ASSERT_FALSE(error) << error->description();
    EXPECT_NEAR(info.duration.seconds(), 4.0, 0.2);
    ASSERT_FALSE(site.log().empty());
    // Looks at each logged request, so the length probe and the data fetches are both covered.
    for (const auto& request : site.log()) {
        EXPECT_EQ(request.header("Cookie"), "session=abc") << request.path;
    }

    // Everything received counts towards the speed of the period it arrived in.
    EXPECT_EQ(loader->downloadSpeed(), 0);
    // The clock stood still during the load, so all bytes fell into the first period. At 1.5
    // seconds that period is complete and is reported.
    clock->advance(std::chrono::milliseconds(1500));
    EXPECT_GT(loader->downloadSpeed(), 0);
    // At 2.5 seconds the period from 1 to 2 seconds is the last whole one, and nothing arrived in
    // it.
    clock->advance(std::chrono::seconds(1));
    EXPECT_EQ(loader->downloadSpeed(), 0);
    loader->cancelAllRequests();
}

TEST_F(HandoffHTTPResourceLoaderTest, AServerErrorFinishesTheRequestWithIt) {
    // Demands a header that pageHeaders lacks, so the site turns the request down.
    site.requireHeaders({"X-Not-Sent"});
    const auto loader = loaderFor("/basic.mp4");
    const auto [info, error] = loader->makeAsset()->loadInfoSynchronously();
    ASSERT_TRUE(error);
}

TEST_F(HandoffHTTPResourceLoaderTest, CancellingFinishesPendingRequestsAndRefusesNewOnes) {
    // The delay keeps the transfer unanswered long enough for the cancellation to find it pending.
    site.setDelay(std::chrono::seconds(3));
    const auto loader = loaderFor("/basic.mp4");
    auto pending = std::make_shared<ResourceLoadingRequest>(
        false, ResourceLoadingRequest::DataRequest{0, 1000, false});
    ASSERT_TRUE(loader->shouldWaitForLoadingOfRequestedResource(pending));
    loader->cancelAllRequests();
    // The request is finished from a worker, so the test has to wait for it.
    EXPECT_TRUE(waitUntil([&] { return pending->isFinished(); }));
    EXPECT_TRUE(pending->error());
    auto later = std::make_shared<ResourceLoadingRequest>(
        false, ResourceLoadingRequest::DataRequest{0, 1000, false});
    // A new request object is used, so the refusal comes from the loader's state.
    EXPECT_FALSE(loader->shouldWaitForLoadingOfRequestedResource(later));
}

}  // namespace
}  // namespace mirl
