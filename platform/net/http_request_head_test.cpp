#include "platform/net/http_request_head.h"

#include <gtest/gtest.h>

namespace mirl::platform::net {
namespace {

TEST(HttpRequestHeadTest, ReadsTheRequestLineAndHeadersIgnoringCaseOnLookup) {
    const auto head = HttpRequestHead::parse(
        "GET /a/b.ts?x=1 HTTP/1.1\r\nHost: 127.0.0.1:80\r\nrange:  bytes=0-9 \r\n\r\n");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->method, "GET");
    EXPECT_EQ(head->target, "/a/b.ts?x=1");
    EXPECT_EQ(head->header("Range"), "bytes=0-9");
    EXPECT_EQ(head->header("HOST"), "127.0.0.1:80");
    EXPECT_EQ(head->header("Cookie"), std::nullopt);
}

TEST(HttpRequestHeadTest, RefusesMalformedHeads) {
    for (const char* text : {
             "GET / HTTP/1.1\r\n",    // no blank line
             "GET /\r\n\r\n",         // no version
             "GET / HTTP/2\r\n\r\n",  // not HTTP/1.x
             "GET / HTTP/1.\xda\xda"
             "1\r\n\r\n",                                    // bytes after the version
             "GET / HTTP/1.1 x\r\n\r\n",                     // a blank in the version
             "GET /a\tb HTTP/1.1\r\n\r\n",                   // a tab in the target
             "GET / HTTP/1.1\r\nNoColon\r\n\r\n",            // header without a colon
             "GET / HTTP/1.1\r\nX: a\nInjected: b\r\n\r\n",  // bare line feed
             "GET / HTTP/1.1\r\nBad Name: a\r\n\r\n",        // blank in a name
             "G(T / HTTP/1.1\r\n\r\n",                       // method not a token
         }) {
        EXPECT_FALSE(HttpRequestHead::parse(text)) << text;
    }
}

TEST(HttpRequestHeadTest, WritesAResponseHead) {
    EXPECT_EQ(responseHead(421, {{"Content-Length", "0"}}),
              "HTTP/1.1 421 Misdirected Request\r\nContent-Length: 0\r\n\r\n");
}

}  // namespace
}  // namespace mirl::platform::net
