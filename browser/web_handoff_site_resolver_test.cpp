/*
 * Checks which addresses count as video pages or short links, how the two identifier forms are
 * read, and that resolve answers later instead of inside the call.
 */
#include "browser/web_handoff_site_resolver.h"

#include <gtest/gtest.h>

#include "browser/bilibili_resolver.h"
#include "platform/dispatch/dispatch_test_support.h"

namespace mirl {
namespace {

// Dereferences the parse result without a check, so pass it only text that parses.
URL url(const char* text) { return *URL::parse(text); }

struct AddressCase {
    const char* text;
    bool videoPage;
    bool shortLink;
};

TEST(WebHandoffSiteResolverTest, TellsVideoPagesAndShortLinksOfTheSite) {
    // The refused rows are near misses: notbilibili.com ends in the domain's letters with no dot
    // before them, bilibili.com.example.org only begins with them, and BV1xx4 is too short for an
    // identifier. Upper-case hosts still match.
    const AddressCase cases[] = {
        {"https://www.bilibili.com/video/BV1xx411c7mD", true, false},
        {"https://bilibili.com/video/BV1xx411c7mD?p=2", true, false},
        {"https://m.BILIBILI.com/video/av170001", true, false},
        {"https://www.bilibili.tv/en/video/BV1xx411c7mD", true, false},
        {"https://www.bilibili.com/watch?aid=170001", true, false},
        {"https://www.bilibili.com/", false, false},
        {"https://www.bilibili.com/video/BV1xx4", false, false},
        {"https://notbilibili.com/video/BV1xx411c7mD", false, false},
        {"https://bilibili.com.example.org/video/BV1xx411c7mD", false, false},
        {"https://b23.tv/abcdef", false, true},
        {"https://www.B23.TV/abcdef", false, true},
        {"https://bili2233.cn/abcdef", false, true},
        {"https://xb23.tv/abcdef", false, false},
        {"file:///tmp/BV1xx411c7mD.mp4", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WebHandoffSiteResolver::isBilibiliVideoURL(url(c.text)), c.videoPage) << c.text;
        EXPECT_EQ(BilibiliResolver::isShortLink(url(c.text)), c.shortLink) << c.text;
    }
}

TEST(WebHandoffSiteResolverTest, ExtractsBothIdentifierForms) {
    EXPECT_EQ(BilibiliResolver::extractBVID(url("https://www.bilibili.com/video/BV1xx411c7mD/")),
              "BV1xx411c7mD");
    EXPECT_EQ(BilibiliResolver::extractAID(url("https://www.bilibili.com/video/av170001")),
              "170001");
    // The aid query value is found whatever the path says, while "avx1" below gives none because
    // no digit follows the prefix.
    EXPECT_EQ(BilibiliResolver::extractAID(url("https://www.bilibili.com/x?bvid=1&aid=42")), "42");
    EXPECT_EQ(BilibiliResolver::extractAID(url("https://www.bilibili.com/video/avx1")),
              std::nullopt);
}

class WebHandoffSiteResolveTest : public platform::dispatch::DispatchTest {};

TEST_F(WebHandoffSiteResolveTest, AnswersAnEmptyListLaterOnTheMainQueue) {
    bool answered = false;
    WebHandoffSiteResolver::resolve(url("https://www.bilibili.com/video/BV1xx411c7mD"), "agent",
                                    [&](WebHandoffSiteResolver::Sources sources) {
                                        answered = true;
                                        EXPECT_TRUE(sources.empty());
                                    });
    // The completion must still be waiting here; it runs when runReady works through the queue,
    // while the captured flag is still alive.
    EXPECT_FALSE(answered);
    platform::dispatch::MainQueue::runReady();
    EXPECT_TRUE(answered);
}

}  // namespace
}  // namespace mirl
