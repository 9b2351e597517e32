/*
 * Runs HttpStream against an HttpTestServer on loopback and checks what reaches the handlers and
 * which error is thrown. Most exchanges go through collect(), whose handlers accept everything;
 * tests that care about stopping or about the sequence of heads pass handlers of their own. Stored
 * logins are set through static calls rather than on a request, so the tests that set them also
 * remove them before they end.
 */
#include "platform/http/http_stream.h"

#include <gtest/gtest.h>

#include "platform/http/http_test_server.h"
#include "platform/http/network_credentials.h"

namespace mirl::platform::http {
namespace {

HttpRequest requestFor(std::string url) {
    HttpRequest request;
    request.url = std::move(url);
    return request;
}

// What the handlers saw. heads counts the onHead calls, so a head delivered twice shows up even
// when both carry the same status.
struct Collected {
    long status = 0;
    std::string body;
    int heads = 0;
};

// Runs an exchange to its natural end, since both handlers return true. run() calls them on this
// thread before it returns, so capturing into by reference is enough.
HttpResponse collect(const HttpRequest& request, Collected& into,
                     const dispatch::CancelToken& cancel = {}) {
    return HttpStream::run(request,
                           {.onHead =
                                [&](const HttpResponse& head) {
                                    ++into.heads;
                                    into.status = head.status;
                                    return true;
                                },
                            .onData =
                                [&](std::string_view bytes) {
                                    into.body += bytes;
                                    return true;
                                }},
                           cancel);
}

TEST(HttpStreamTest, HandsOverTheFinalResponseAfterRedirectsAndAnyStatus) {
    HttpTestServer server;
    struct Case {
        std::string path;
        std::optional<ByteRange> range;
        long status;
        std::string body;
    };
    // Both ends of a range are inclusive: 2 to 4 of "0123456789" is the three bytes "234". For
    // /redirect the expected status is that of /hello, as the 302 head must not reach onHead.
    for (const Case& c : std::vector<Case>{
             {"/redirect", std::nullopt, 200, "hello world"},
             {"/bytes", ByteRange{2, 4}, 206, "234"},
             {"/big-unsized", std::nullopt, 200, std::string(4096, 'x')},
             // An error status is the caller's to judge, not a failure here.
             {"/missing", std::nullopt, 404, "no such thing"},
         }) {
        Collected got;
        HttpRequest request = requestFor(server.url(c.path));
        request.range = c.range;
        const auto head = collect(request, got);
        EXPECT_EQ(got.heads, 1) << c.path;
        EXPECT_EQ(got.status, c.status) << c.path;
        EXPECT_EQ(head.status, c.status) << c.path;
        if (c.path != "/big-unsized")
            EXPECT_EQ(got.body, c.body) << c.path;
        else
            EXPECT_EQ(got.body.size(), 4096u);
    }
}

// Each hop is asked for by the stream itself: the origin's login goes with
// the request to that origin, and not to the host a redirect names.
TEST(HttpStreamTest, ALoginKeptForTheOriginGoesToItAlone) {
    HttpTestServer server;
    NetworkCredentials::set(server.url("/"), {"ann", "secret"});
    for (const auto& [path, status] : std::vector<std::pair<std::string, long>>{
             {"/protected", 200}, {"/redirect-other-host", 401}}) {
        Collected got;
        collect(requestFor(server.url(path)), got);
        EXPECT_EQ(got.status, status) << path;
        // "ann:secret" in base64.
        EXPECT_EQ(got.body, status == 200 ? "Basic YW5uOnNlY3JldA==" : "") << path;
    }
    NetworkCredentials::removeAll();
}

// The challenge libcurl answers is not the response: a consumer that takes
// any error status for a failure (a save) must see only the answer to the
// login, in Basic or Digest, and none of the challenge's body.
TEST(HttpStreamTest, AChallengeAnsweredWithTheLoginIsNeverHandedOver) {
    HttpTestServer server;
    NetworkCredentials::set(server.url("/"), {"ann", "secret"});
    for (const std::string path : {"/protected", "/protected-digest"}) {
        for (const HttpMethod method : {HttpMethod::get, HttpMethod::head}) {
            std::vector<long> statuses;
            std::string body;
            HttpRequest request = requestFor(server.url(path));
            request.method = method;
            const auto head = HttpStream::run(request, {.onHead =
                                                            [&](const HttpResponse& response) {
                                                                statuses.push_back(response.status);
                                                                // Refusing any status from 300 up makes a leaked
                                                                // challenge fail loudly: run() would throw cancelled
                                                                // instead of returning the 200.
                                                                return response.status < 300;
                                                            },
                                                        .onData =
                                                            [&](std::string_view bytes) {
                                                                body += bytes;
                                                                return true;
                                                            }});
            EXPECT_EQ(statuses, std::vector<long>{200}) << path;
            EXPECT_EQ(head.status, 200) << path;
            // A HEAD exchange hands over no body, so only GET can show which scheme the login was
            // sent in.
            if (method == HttpMethod::get) {
                EXPECT_TRUE(body.starts_with(path == "/protected" ? "Basic " : "Digest "))
                    << path << ": " << body;
            }
        }
    }
    // Has to come before the next exchange, which would otherwise answer the challenge with the
    // stored login.
    NetworkCredentials::removeAll();
    // Without a login the challenge is the final answer.
    std::vector<long> statuses;
    // The empty onData is skipped, so the challenge's body is dropped without ending the exchange.
    HttpStream::run(requestFor(server.url("/protected-digest")),
                    {.onHead =
                         [&](const HttpResponse& response) {
                             statuses.push_back(response.status);
                             return true;
                         },
                     .onData = {}});
    EXPECT_EQ(statuses, std::vector<long>{401});
}

TEST(HttpStreamTest, RefusesOtherSchemesAndEndlessRedirectsAndStopsWhenAsked) {
    HttpTestServer server;
    struct Case {
        std::string url;
        HttpError::Kind kind;
    };
    // The file URL is refused before any request is made, while /redirect-file is refused only
    // after its 302 names the target. The loop ends once the count of followed redirects reaches
    // request.maxRedirects.
    for (const Case& c : std::vector<Case>{
             {"file:///etc/passwd", HttpError::Kind::refusedScheme},
             {server.url("/redirect-file"), HttpError::Kind::refusedScheme},
             {server.url("/redirect-loop"), HttpError::Kind::tooManyRedirects},
             {server.unreachableURL("/x"), HttpError::Kind::unreachable},
         }) {
        Collected got;
        try {
            collect(requestFor(c.url), got);
            // Reached only when nothing was thrown. It records a failure without leaving the loop,
            // so the remaining cases still run.
            ADD_FAILURE() << c.url;
        } catch (const HttpError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.url;
        }
        EXPECT_TRUE(got.body.empty());
    }
    // A consumer that says stop ends the exchange as cancelled.
    try {
        HttpStream::Handlers handlers;
        // With no onHead set the head counts as accepted, so the stop comes from the first piece
        // of the body. libcurl then reports a write error, which stoppedByHandler turns into
        // cancelled.
        handlers.onData = [](std::string_view) { return false; };
        HttpStream::run(requestFor(server.url("/big")), handlers);
        ADD_FAILURE();
    } catch (const HttpError& error) {
        EXPECT_EQ(error.kind(), HttpError::Kind::cancelled);
    }
    dispatch::CancelToken cancel;
    // Cancelled before run() starts: the transfer is ended by the progress callback. As /silent
    // never answers, the only other way out would be the 60 second stall limit.
    cancel.cancel();
    Collected got;
    auto silent = requestFor(server.url("/silent"));
    silent.timeout = std::chrono::seconds(60);
    EXPECT_THROW(collect(silent, got, cancel), HttpError);
}

}  // namespace
}  // namespace mirl::platform::http
