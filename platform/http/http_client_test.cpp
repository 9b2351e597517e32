/*
 * Exercises HttpClient against a local test server and checks the results, error kinds,
 * cancellation, progress, delivery queue and stored logins. Most tests go through the fixture's
 * fetch, which starts a request and turns the main run loop until the completion has stored its
 * outcome; errorOf then takes the HttpError out of that outcome. Tests that need another thread or
 * queue call the client directly and do their own waiting. The last test needs no server, because
 * it checks that a blocking fetch on the main thread ends the process.
 */
#include "platform/http/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/dispatch/dispatch_test_support.h"
#include "platform/dispatch/run_loop.h"
#include "platform/http/http_test_server.h"
#include "platform/http/network_credentials.h"

namespace mirl::platform::http {
namespace {

using dispatch::CancelToken;
using dispatch::MainQueue;
using dispatch::Outcome;
using dispatch::RunLoop;
using Kind = HttpError::Kind;

// Generous: the machine may be loaded; a passing test never waits this long.
constexpr auto kBound = std::chrono::seconds(60);

// Gives each test its own server and client. The fetch helper suits main-queue delivery only: it
// expects the completion on the main thread and waits by running that thread's loop.
class HttpClientTest : public dispatch::DispatchTest {
  protected:
    // Fetches on the main queue and turns it until the completion ran.
    Outcome<HttpResponse> fetch(HttpRequest request,
                                HttpClient::FetchOptions options = HttpClient::FetchOptions()) {
        // Stays null until the completion has run, which is the condition the run loop waits for.
        std::shared_ptr<Outcome<HttpResponse>> result;
        client.fetch(
            std::move(request),
            [&result](Outcome<HttpResponse> outcome) {
                EXPECT_TRUE(MainQueue::isMainThread());
                result = std::make_shared<Outcome<HttpResponse>>(std::move(outcome));
            },
            std::move(options));
        EXPECT_TRUE(RunLoop::runUntil([&] { return result != nullptr; }, kBound));
        if (!result) return Outcome<HttpResponse>::failure(nullptr);
        return std::move(*result);
    }

    // value() rethrows the stored exception, so catching it is how the error is read. An exception
    // of another type is not caught and fails the test.
    static std::optional<HttpError> errorOf(Outcome<HttpResponse>& outcome) {
        try {
            outcome.value();
            return std::nullopt;
        } catch (const HttpError& error) {
            return error;
        }
    }

    // Declared before the client so that it is destroyed after it: the client ends its running
    // transfers while the server still exists.
    HttpTestServer server;
    HttpClient client;
};

// One row of the table. With error set, only the kind and errorStatus are compared; without it,
// only status and body. errorStatus stays 0 except for httpStatus, as other kinds carry no status.
struct Case {
    const char* name;
    HttpRequest request;
    long status;       // expected on success
    const char* body;  // expected on success
    std::optional<Kind> error;
    long errorStatus = 0;
};

TEST_F(HttpClientTest, AnswersAndFailures) {
    auto request = [&](const std::string& path) {
        HttpRequest r;
        r.url = server.url(path);
        return r;
    };
    // Takes the request by value, so a row's change affects that row alone.
    auto with = [](HttpRequest r, auto change) {
        change(r);
        return r;
    };
    // The two size rows reach tooLarge by different paths. The body of /big announces its 4096
    // bytes, so libcurl refuses it against the cap of 1000; /big-unsized announces nothing, so
    // receiveBody has to stop it while it arrives.
    const Case cases[] = {
        {"200 with body", request("/hello"), 200, "hello world", std::nullopt},
        {"404", request("/missing"), 0, "", Kind::httpStatus, 404},
        {"range",
         with(request("/bytes"),
              [](HttpRequest& r) {
                  // Both ends are included, so 2 to 5 asks for four bytes, "2345", and the status
                  // is 206 instead of 200.
                  r.range = ByteRange{2, 5};
              }),
         206, "2345", std::nullopt},
        {"extra header",
         with(request("/echo-header"),
              [](HttpRequest& r) {
                  // The server answers with the value it received, so the body shows that the
                  // header was really sent.
                  r.headers = {{"X-Probe", "marker"}};
              }),
         200, "marker", std::nullopt},
        {"HEAD", with(request("/hello"), [](HttpRequest& r) { r.method = HttpMethod::head; }), 200,
         "", std::nullopt},
        {"HEAD of a body over the cap",
         with(request("/big"),
              [](HttpRequest& r) {
                  r.method = HttpMethod::head;
                  // The announced length is over this cap, yet the fetch succeeds, because
                  // configure sets no size limit for a HEAD.
                  r.maxBodyBytes = 1000;
              }),
         200, "", std::nullopt},
        {"redirect followed", request("/redirect"), 200, "hello world", std::nullopt},
        {"redirect not followed",
         with(request("/redirect"), [](HttpRequest& r) { r.followRedirects = false; }), 302, "",
         std::nullopt},
        {"redirect to file refused", request("/redirect-file"), 0, "", Kind::refusedScheme},
        {"file URL refused",
         with(request("/"), [](HttpRequest& r) { r.url = "file:///etc/passwd"; }), 0, "",
         Kind::refusedScheme},
        {"redirect loop capped",
         with(request("/redirect-loop"), [](HttpRequest& r) { r.maxRedirects = 3; }), 0, "",
         Kind::tooManyRedirects},
        {"sized body over cap",
         with(request("/big"), [](HttpRequest& r) { r.maxBodyBytes = 1000; }), 0, "",
         Kind::tooLarge},
        {"unsized body over cap",
         with(request("/big-unsized"), [](HttpRequest& r) { r.maxBodyBytes = 1000; }), 0, "",
         Kind::tooLarge},
        {"silent server times out",
         with(request("/silent"),
              [](HttpRequest& r) { r.timeout = std::chrono::milliseconds(300); }),
         0, "", Kind::timedOut},
        {"nothing listening",
         with(request("/"), [&](HttpRequest& r) { r.url = server.unreachableURL("/hello"); }), 0,
         "", Kind::unreachable},
    };
    for (const Case& c : cases) {
        Outcome<HttpResponse> outcome = fetch(c.request);
        const std::optional<HttpError> error = errorOf(outcome);
        if (c.error) {
            // ASSERT, not EXPECT, because the lines below dereference the error.
            ASSERT_TRUE(error.has_value()) << c.name;
            EXPECT_EQ(error->kind(), *c.error) << c.name << ": " << error->description();
            EXPECT_EQ(error->status(), c.errorStatus) << c.name;
            EXPECT_FALSE(error->description().empty());
            continue;
        }
        ASSERT_FALSE(error.has_value()) << c.name << ": " << error->description();
        EXPECT_EQ(outcome.value().status, c.status) << c.name;
        EXPECT_EQ(outcome.value().body, c.body) << c.name;
    }
}

// Follows a redirect and checks that nothing of the first response remains. Its Location header
// must be gone, since receiveHeader clears the list at each new status line, and effectiveURL
// names the final address instead of the requested one.
TEST_F(HttpClientTest, ResponseCarriesHeadersOfTheLastResponse) {
    HttpRequest request;
    request.url = server.url("/redirect");
    Outcome<HttpResponse> outcome = fetch(request);
    const HttpResponse& response = outcome.value();
    EXPECT_EQ(response.header("x-greeting"), "hi");
    EXPECT_EQ(response.header("Location"), std::nullopt);
    EXPECT_EQ(response.effectiveURL, server.url("/hello"));
}

TEST_F(HttpClientTest, ErrorTexts) {
    // The arguments after the kind are detail, status and limit, so 404 lands in the status and,
    // further down, 1000 in the limit.
    EXPECT_EQ(HttpError(Kind::httpStatus, {}, 404).description(),
              "The server answered with HTTP status 404.");
    EXPECT_EQ(HttpError(Kind::tooLarge, {}, 0, 1000).description(),
              "The response is larger than 1000 bytes.");
    EXPECT_EQ(HttpError(Kind::cancelled).description(), "The request was cancelled.");
    EXPECT_EQ(HttpError(Kind::timedOut).description(), "The server did not answer in time.");
}

// Covers a transfer that is already connected but receives nothing, the case for which the worker
// checks tokens itself between polls.
TEST_F(HttpClientTest, CancellingEndsAWaitingFetch) {
    CancelToken cancel;
    HttpRequest request;
    request.url = server.url("/silent");
    std::shared_ptr<Outcome<HttpResponse>> result;
    client.fetch(request,
                 [&result](Outcome<HttpResponse> outcome) {
                     result = std::make_shared<Outcome<HttpResponse>>(std::move(outcome));
                 },
                 {.queue = nullptr, .progress = {}, .cancel = cancel});
    // Cancelling only after the server has the request keeps this apart from the test below, where
    // the token is cancelled before the fetch starts.
    ASSERT_TRUE(server.waitForRequests("/silent"));
    EXPECT_EQ(result, nullptr);
    // The options hold a copy of this token, so the test also relies on copies sharing one
    // cancelled state.
    cancel.cancel();
    ASSERT_TRUE(RunLoop::runUntil([&] { return result != nullptr; }, kBound));
    const std::optional<HttpError> error = errorOf(*result);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), Kind::cancelled);
}

// start looks at the token before it adds the handle to the multi handle, so no connection is
// opened and the server's count stays 0.
TEST_F(HttpClientTest, CancelledBeforeStartNeverReachesTheServer) {
    CancelToken cancel;
    cancel.cancel();
    HttpRequest request;
    request.url = server.url("/hello");
    Outcome<HttpResponse> outcome =
        fetch(request, {.queue = nullptr, .progress = {}, .cancel = cancel});
    ASSERT_TRUE(errorOf(outcome).has_value());
    EXPECT_EQ(errorOf(outcome)->kind(), Kind::cancelled);
    EXPECT_EQ(server.requestCount("/hello"), 0);
}

TEST_F(HttpClientTest, ProgressReachesTheTotalOnTheMainQueue) {
    std::uint64_t lastReceived = 0;
    std::optional<std::uint64_t> lastTotal;
    bool offMain = false;
    HttpClient::Progress progress = [&](std::uint64_t received,
                                        std::optional<std::uint64_t> total) {
        // Remembers any notice that came on a wrong thread, even if later ones were right.
        offMain = offMain || !MainQueue::isMainThread();
        lastReceived = received;
        lastTotal = total;
    };
    HttpRequest request;
    request.url = server.url("/big");
    Outcome<HttpResponse> outcome =
        fetch(request, {.queue = nullptr, .progress = progress, .cancel = {}});
    EXPECT_EQ(outcome.value().body.size(), 4096u);
    // Progress posted before the completion has run by now: same queue, in order.
    EXPECT_FALSE(offMain);
    // The last notice must report the complete body, 4096 of 4096 bytes, and not stop at an
    // earlier count.
    EXPECT_EQ(lastReceived, 4096u);
    EXPECT_EQ(lastTotal, 4096u);
}

// The main run loop is not turned here: the test blocks on a condition variable, so it passes only
// if the completion does not depend on the main queue.
TEST_F(HttpClientTest, CompletesOnTheGivenSerialQueue) {
    dispatch::SerialQueue queue("http-test");
    std::mutex mutex;
    std::condition_variable done;
    // Empty means the completion has not run; false means it ran on the wrong queue or with the
    // wrong body.
    std::optional<bool> onQueue;
    HttpRequest request;
    request.url = server.url("/hello");
    client.fetch(request,
                 [&](Outcome<HttpResponse> outcome) {
                     std::lock_guard lock(mutex);
                     onQueue = queue.isCurrent() && outcome.value().body == "hello world";
                     // Notified with the mutex held, so the waiting test cannot go on and destroy
                     // the condition variable during the call.
                     done.notify_all();
                 },
                 {.queue = &queue, .progress = {}, .cancel = {}});
    std::unique_lock lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, kBound, [&] { return onQueue.has_value(); }));
    EXPECT_TRUE(*onQueue);
}

TEST_F(HttpClientTest, ManyFetchesRunTogether) {
    constexpr int kCount = 24;
    // Plain integers are enough, since the completions run on the main queue, which this same
    // thread turns.
    int finished = 0;
    int succeeded = 0;
    for (int i = 0; i < kCount; ++i) {
        HttpRequest request;
        request.url = server.url("/hello");
        client.fetch(request, [&](Outcome<HttpResponse> outcome) {
            ++finished;
            // The check for success comes first, because value() throws on a failure. The result
            // adds 1 or 0.
            succeeded += outcome.succeeded() && outcome.value().body == "hello world";
        });
    }
    ASSERT_TRUE(RunLoop::runUntil([&] { return finished == kCount; }, kBound));
    EXPECT_EQ(succeeded, kCount);
}

// Uses its own thread because fetchAndWait stops the process on the main one. The main thread sits
// in join meanwhile, so this also shows that the result does not travel through the main queue.
TEST_F(HttpClientTest, FetchAndWaitOnAWorkerThread) {
    std::optional<std::string> body;
    std::optional<HttpError> missing;
    std::thread worker([&] {
        HttpRequest request;
        request.url = server.url("/hello");
        body = client.fetchAndWait(request).body;
        request.url = server.url("/missing");
        try {
            client.fetchAndWait(request);
        } catch (const HttpError& error) {
            missing = error;
        }
    });
    // After the join the worker's writes to body and missing can be read without a lock.
    worker.join();
    EXPECT_EQ(body, "hello world");
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->kind(), Kind::httpStatus);
    EXPECT_EQ(missing->status(), 404);
}

// A login kept for an origin answers that server's challenge, and no other
// host's: not the same server under another name, not one a redirect leads to.
TEST_F(HttpClientTest, ALoginKeptForTheOriginAnswersItsChallengeOnly) {
    const auto get = [](const std::string& url) {
        HttpRequest request;
        request.url = url;
        return request;
    };
    // The password contains ':' and '@', which also separate the parts of a URL, so the test shows
    // that they arrive unchanged.
    NetworkCredentials::set(server.url("/"), {"ann", "p:ss@1"});
    // Same server and port under another host name, which makes it a different origin.
    const std::string otherName = "http://localhost:" + std::to_string(server.port());
    // Each address must end in 401: in the first the login must not follow the redirect to another
    // host, in the second it must not match by port alone.
    for (const std::string& url : {server.url("/redirect-other-host"), otherName + "/protected"}) {
        Outcome<HttpResponse> outcome = fetch(get(url));
        const std::optional<HttpError> error = errorOf(outcome);
        ASSERT_TRUE(error.has_value()) << url;
        EXPECT_EQ(error->status(), 401) << url;
    }
    Outcome<HttpResponse> answered = fetch(get(server.url("/protected")));
    ASSERT_FALSE(errorOf(answered).has_value());
    // "ann:p:ss@1" in base64.
    EXPECT_EQ(answered.value().body, "Basic YW5uOnA6c3NAMQ==");

    // The login is looked up anew for each transfer, so the same address that just succeeded is
    // now refused, even with the same client.
    NetworkCredentials::removeAll();
    Outcome<HttpResponse> forgotten = fetch(get(server.url("/protected")));
    ASSERT_TRUE(errorOf(forgotten).has_value());
    EXPECT_EQ(errorOf(forgotten)->status(), 401);
}

TEST(HttpClientDeathTest, FetchAndWaitOnTheMainThreadStops) {
    // This style runs the test program again for the child process instead of continuing from a
    // fork, which is unreliable once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    HttpRequest request;
    request.url = "http://127.0.0.1:9/";
    // The process aborts before anything is submitted, so nothing has to listen at this address.
    // The pattern is matched against what the child wrote to stderr.
    EXPECT_DEATH(HttpClient::shared().fetchAndWait(request), "main thread");
}

}  // namespace
}  // namespace mirl::platform::http
