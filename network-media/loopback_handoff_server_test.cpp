/*
 * Runs a LoopbackHandoffServer on its real port against a HandoffTestSite that serves stream files
 * from a folder and logs the requests it receives. A test opens a session through the fixture,
 * turns a site address into a proxy URL, then fetches or decodes it. Results are compared with the
 * files on disk, and the site's log shows which headers went upstream, or that nothing did. The
 * idle-connection test reads /proc and so needs Linux.
 */
#include "network-media/loopback_handoff_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>

#include "foundation/url.h"
#include "network-media/testing/handoff_test_site.h"
#include "network-media/testing/handoff_test_streams.h"
#include "platform/http/http_stream.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
namespace http = platform::http;
using testing::frameChecksums;
using testing::HandoffTestSite;
using testing::readFile;

// What a page might hand over with its media address. Referer and Cookie are the two the tests
// look for upstream.
const HandoffLoopbackServer::Headers pageHeaders = {
    {"Referer", "https://page.example/watch"}, {"Cookie", "session=abc"}, {"Accept", "*/*"}};

struct Fetched {
    long status = 0;
    std::string body;
    std::string contentRange;
};

// Blocks until the response is complete. An HTTP error status comes back in `status` like any
// other, so tests can compare 404 or 421 directly.
Fetched fetch(const std::string& url, std::vector<std::pair<std::string, std::string>> headers = {},
              http::HttpMethod method = http::HttpMethod::get) {
    http::HttpRequest request;
    request.url = url;
    request.method = method;
    request.headers = std::move(headers);
    // Longer than the 30 seconds the proxy allows its upstream request, so a stalled target shows
    // up as the proxy's failure and not as this client's.
    request.timeout = std::chrono::seconds(60);
    Fetched fetched;
    http::HttpStream::Handlers handlers;
    handlers.onHead = [&](const http::HttpResponse& head) {
        fetched.status = head.status;
        fetched.contentRange = head.header("Content-Range").value_or("");
        return true;
    };
    handlers.onData = [&](std::string_view bytes) {
        fetched.body += bytes;
        return true;
    };
    http::HttpStream::run(request, handlers);
    return fetched;
}

// On /proc/self/task this counts the threads, on /proc/self/fd the open descriptors. The latter
// includes the one the walk itself holds, which is in every such count and so cancels out in a
// comparison.
std::size_t entriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Connections that send nothing, as a slowloris client's do.
class IdleClients {
  public:
    // A failed socket() or connect() ends the loop without an exception, so the caller has to
    // check size().
    IdleClients(std::uint16_t port, int count) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < count; ++i) {
            const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (descriptor < 0) break;
            // Stored before connect(), so the destructor closes the descriptor even when
            // connecting fails.
            descriptors_.push_back(descriptor);
            if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                break;
        }
    }
    ~IdleClients() {
        for (const int descriptor : descriptors_) ::close(descriptor);
    }
    std::size_t size() const { return descriptors_.size(); }

  private:
    std::vector<int> descriptors_;
};

class LoopbackHandoffServerTest : public ::testing::Test {
  protected:
    HandoffLoopbackServer::Session startSession(HandoffLoopbackServer::Headers headers) {
        // The promise makes the helper independent of when the completion runs, during start() or
        // later on another thread.
        std::promise<std::optional<HandoffLoopbackServer::Session>> started;
        server.start(std::move(headers), [&](auto session, auto error) {
            EXPECT_FALSE(error);
            started.set_value(session);
        });
        auto session = started.get_future().get();
        EXPECT_TRUE(session);
        return *session;
    }

    // The order matters: `site` is built from `root`, and `server`, declared last, is destroyed
    // first, so its transfers end while the site still exists.
    fs::path root = testing::handoffTestStreams(MIRL_BINARY_DIR);
    HandoffTestSite site{root};
    LoopbackHandoffServer server;
};

TEST_F(LoopbackHandoffServerTest, PlaysAnEncryptedStreamWithThePageHeadersOnEveryRequest) {
    site.requireHeaders({"Referer", "Cookie"});
    const auto session = startSession(pageHeaders);
    const auto proxy = server.proxyURL(site.url("/master.m3u8"), session);
    ASSERT_TRUE(proxy);
    // Asking again for the same target must give the same URL, not a second route.
    EXPECT_EQ(server.proxyURL(site.url("/master.m3u8"), session), proxy);
    EXPECT_EQ(server.originalURL(*proxy), site.url("/master.m3u8"));
    EXPECT_TRUE(URL::parse(*proxy)->absoluteString().ends_with("/media.m3u8"));

    // The variant playlist names its key and segments through the same
    // session, each keeping its extension.
    const auto master = fetch(*proxy);
    ASSERT_EQ(master.status, 200);
    const std::string sessionPrefix = proxy->substr(0, proxy->find('/', 7) + 1) + session.id + "/";
    std::smatch variant;
    ASSERT_TRUE(std::regex_search(master.body, variant, std::regex("http://\\S+/media\\.m3u8")));
    EXPECT_TRUE(variant.str().starts_with(sessionPrefix));
    EXPECT_EQ(server.originalURL(variant.str()), site.url("/aes/index.m3u8"));
    const auto media = fetch(variant.str());
    EXPECT_NE(media.body.find("URI=\"" + sessionPrefix), std::string::npos) << media.body;
    // An address of the site left in the text would let the player go around the proxy and lose
    // the page's headers.
    EXPECT_EQ(media.body.find(site.authority()), std::string::npos) << media.body;

    // Decoded from disk, so this run leaves nothing in the site's log. The check for emptiness
    // matters because two failed decodes would also compare equal.
    const auto direct = frameChecksums((root / "aes" / "index.m3u8").string());
    const auto proxied = frameChecksums(*proxy);
    EXPECT_FALSE(direct.empty());
    EXPECT_EQ(proxied, direct);

    int segments = 0, keys = 0;
    for (const auto& request : site.log()) {
        EXPECT_EQ(request.header("Referer"), "https://page.example/watch") << request.path;
        EXPECT_EQ(request.header("Cookie"), "session=abc") << request.path;
        segments += request.path.ends_with(".ts");
        keys += request.path.ends_with("key.bin");
    }
    // Lower bounds, because a player may fetch a segment more than once and may keep a key for
    // several segments.
    EXPECT_GE(segments, 6);
    EXPECT_GE(keys, 1);
}

// HLS names an init segment in the URI attribute of a tag, not on a line of its own, so this
// covers the rewriting of such addresses for media as well as keys.
TEST_F(LoopbackHandoffServerTest, PlaysAFragmentedStreamWithItsInitSegment) {
    site.requireHeaders({"Referer", "Cookie"});
    const auto session = startSession(pageHeaders);
    const auto proxy = server.proxyURL(site.url("/fmp4/index.m3u8"), session);
    ASSERT_TRUE(proxy);
    const auto direct = frameChecksums((root / "fmp4" / "index.m3u8").string());
    EXPECT_FALSE(direct.empty());
    EXPECT_EQ(frameChecksums(*proxy), direct);
    bool initSeen = false;
    for (const auto& request : site.log()) {
        EXPECT_EQ(request.header("Cookie"), "session=abc") << request.path;
        initSeen = initSeen || request.path == "/fmp4/init.mp4";
    }
    EXPECT_TRUE(initSeen);
}

TEST_F(LoopbackHandoffServerTest, ServesRangesAndSeveralClientsAtOnce) {
    const auto session = startSession(pageHeaders);
    const auto proxy = server.proxyURL(site.url("/aes/seg000.ts"), session);
    ASSERT_TRUE(proxy);
    const std::string whole = readFile(root / "aes" / "seg000.ts");
    // Both ends of a byte range are included, so 100-199 is 100 bytes, the same as substr(100,
    // 100). Status 206 and the Content-Range show that the range went upstream and the answer's
    // headers came back.
    const auto part = fetch(*proxy, {{"Range", "bytes=100-199"}});
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, whole.substr(100, 100));
    EXPECT_EQ(part.contentRange, "bytes 100-199/" + std::to_string(whole.size()));
    std::vector<std::future<Fetched>> clients;
    for (int client = 0; client < 8; ++client) {
        // The async policy gives each fetch a thread of its own. Under the default policy the
        // fetches could be deferred and run one after another in get().
        clients.push_back(std::async(std::launch::async, [&] { return fetch(*proxy); }));
    }
    for (auto& client : clients) EXPECT_EQ(client.get().body, whole);
}

// Any local user can reach the proxy's port: a crowd of connections that
// never send a request holds neither a thread each nor the descriptors the
// player needs for its own files, and the player's stream plays through.
TEST_F(LoopbackHandoffServerTest, PlaysAStreamToItsEndWhileThousandsOfConnectionsIdle) {
    const auto session = startSession(pageHeaders);
    const auto proxy = server.proxyURL(site.url("/master.m3u8"), session);
    ASSERT_TRUE(proxy);
    const auto port = *URL::parse(*proxy)->port();
    // Counted after the session has started, so the listener already belongs to the baseline.
    const std::size_t threadsBefore = entriesIn("/proc/self/task");
    const std::size_t descriptorsBefore = entriesIn("/proc/self/fd");

    constexpr int idleCount = 2000;
    // The process needs a descriptor limit above 2000; under a lower one socket() fails and the
    // check on size() ends the test. The connections stay open until the test returns.
    const IdleClients idle(port, idleCount);
    ASSERT_EQ(idle.size(), static_cast<std::size_t>(idleCount));
    // Answered only once every connection before it was taken in.
    ASSERT_EQ(fetch(*proxy).status, 200);
    // The clients' own 2000 descriptors are allowed for, which leaves fewer than 150 for all else,
    // the server's ends included. Holding every idle connection open would exceed that, as a
    // thread for each would exceed the 40.
    const auto bounded = [&](const char* when) {
        EXPECT_LT(entriesIn("/proc/self/task"), threadsBefore + 40) << when;
        EXPECT_LT(entriesIn("/proc/self/fd"), descriptorsBefore + idle.size() + 150) << when;
    };
    bounded("with the idle connections in");

    const auto direct = frameChecksums((root / "aes" / "index.m3u8").string());
    EXPECT_FALSE(direct.empty());
    EXPECT_EQ(frameChecksums(*proxy), direct);
    bounded("after the stream");
}

TEST_F(LoopbackHandoffServerTest, ReachesNothingUpstreamForAnyOtherRequest) {
    const auto session = startSession(pageHeaders);
    const auto proxy = *server.proxyURL(site.url("/master.m3u8"), session);
    const auto url = *URL::parse(proxy);
    const std::string base = "http://" + *url.host() + ":" + std::to_string(*url.port());
    const std::string path = url.percentEncodedPath();
    // In "/S/R/media.m3u8" the inner rfind() finds the slash before the name and the outer one the
    // slash before R. That leaves "/S", a valid session, to which a route it does not have is
    // added.
    const std::string otherRoute = path.substr(0, path.rfind('/', path.rfind('/') - 1)) +
                                   "/00000000000000000000000000000000/media.m3u8";
    struct Case {
        std::string url;
        std::vector<std::pair<std::string, std::string>> headers;
        long status;
    };
    // The first two cases use a valid path, so only the Host can refuse them; "localhost" with the
    // right port fails too, because the text is compared and not what the name resolves to. The
    // third puts an unknown session before a real route.
    for (const Case& c : std::vector<Case>{
             {base + path, {{"Host", "attacker.example"}}, 421},
             {base + path, {{"Host", "localhost:" + std::to_string(*url.port())}}, 421},
             {base + "/" + std::string(32, '0') + path.substr(path.find('/', 1)), {}, 404},
             {base + otherRoute, {}, 404},
             {base + "/", {}, 404},
         }) {
        EXPECT_EQ(fetch(c.url, c.headers).status, c.status) << c.url;
    }
    // The statuses alone would not show this: the requests were refused without a connection to
    // the site.
    EXPECT_TRUE(site.log().empty());
    EXPECT_EQ(server.originalURL(base + otherRoute), std::nullopt);
    EXPECT_EQ(server.proxyURL("file:///etc/passwd", session), std::nullopt);
    EXPECT_EQ(server.proxyURL("ftp://a.example/x", session), std::nullopt);
    // The scheme is matched without regard to case.
    EXPECT_TRUE(server.proxyURL("HTTPS://a.example/x", session));
    EXPECT_EQ(server.proxyURL(site.url("/x"), {"unknown"}), std::nullopt);

    server.stop(session);
    // The 404 also shows that the listener outlives the session.
    EXPECT_EQ(fetch(proxy).status, 404);
    EXPECT_EQ(server.proxyURL(site.url("/master.m3u8"), session), std::nullopt);
    EXPECT_TRUE(site.log().empty());
}

TEST_F(LoopbackHandoffServerTest, KeepsThePageHeadersFromOtherOriginsAndRefusesBrokenOnes) {
    HandoffTestSite other{root};
    site.redirect("/elsewhere.ts", other.url("/aes/seg001.ts"));
    site.redirect("/here.ts", "/aes/seg002.ts");
    auto headers = pageHeaders;
    // The value would become a second header line if it were written out. The whole entry is
    // dropped, so the site must see neither name.
    headers["X-Smuggled"] = "a\r\nEvil: yes";
    const auto session = startSession(headers);
    EXPECT_EQ(fetch(*server.proxyURL(site.url("/elsewhere.ts"), session)).body,
              readFile(root / "aes" / "seg001.ts"));
    EXPECT_EQ(fetch(*server.proxyURL(site.url("/here.ts"), session)).body,
              readFile(root / "aes" / "seg002.ts"));
    // The redirect was followed, as the body shows, but to another origin, so the page's headers
    // must be gone.
    ASSERT_EQ(other.log().size(), 1u);
    EXPECT_EQ(other.log()[0].header("Referer"), "");
    EXPECT_EQ(other.log()[0].header("Cookie"), "");
    // The log includes both steps of the redirect within the site, where the page's headers have
    // to stay.
    for (const auto& request : site.log()) {
        EXPECT_EQ(request.header("Cookie"), "session=abc") << request.path;
        EXPECT_EQ(request.header("X-Smuggled"), "");
        EXPECT_EQ(request.header("Evil"), "");
    }
}

// A remote server may redirect to an address the URL type refuses; the
// player gets an error for it, and the proxy goes on serving.
TEST_F(LoopbackHandoffServerTest, ARedirectToAnAddressThatDoesNotParseIsAnError) {
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const fs::path scratch =
        fs::path(MIRL_BINARY_DIR) / "loopback-bad-redirect" / std::to_string(::getpid());
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    const std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nseg.ts\n";
    // The second name is the percent-encoded form of the first, so the site finds a file whichever
    // way the redirected address is requested.
    for (const char* name : {"idx{1}|^.m3u8", "idx%7B1%7D%7C%5E.m3u8"}) {
        std::ofstream(scratch / name) << playlist;
    }
    HandoffTestSite odd{scratch};
    odd.redirect("/list.m3u8", "/idx{1}|^.m3u8");
    odd.redirect("/clip.ts", "/idx{1}|^.m3u8");
    const auto session = startSession(pageHeaders);
    // The first path goes through serveWhole() because of its extension; the second starts in
    // serveStreamed() and is recognised as a playlist by its content. Both reach answerPlaylist(),
    // which cannot resolve against such a base and answers 502.
    for (const char* path : {"/list.m3u8", "/clip.ts"}) {
        const auto proxy = server.proxyURL(odd.url(path), session);
        ASSERT_TRUE(proxy);
        const auto answer = fetch(*proxy);
        EXPECT_EQ(answer.status, 502) << path;
        EXPECT_EQ(answer.body, "") << path;
    }
    EXPECT_EQ(fetch(*server.proxyURL(site.url("/aes/seg001.ts"), session)).body,
              readFile(root / "aes" / "seg001.ts"));
    fs::remove_all(scratch);
}

// Segment after segment goes out on the connection the request before left
// open, as direct playback's would, without a handshake each; a connection
// that serves two sessions in turn still carries only each request's own
// session's headers.
TEST_F(LoopbackHandoffServerTest, ReusesUpstreamConnectionsWithoutMixingSessionHeaders) {
    const auto paged = startSession(pageHeaders);
    const auto bare = startSession({});
    constexpr int segments = 6;
    for (int segment = 0; segment < segments; ++segment) {
        const std::string name = "seg00" + std::to_string(segment) + ".ts";
        // Even segments go through the session with headers and odd ones through the bare one, so
        // a reused connection is likely to change sessions.
        const auto proxy = server.proxyURL(site.url("/aes/" + name), segment % 2 ? bare : paged);
        ASSERT_TRUE(proxy);
        EXPECT_EQ(fetch(*proxy).body, readFile(root / "aes" / name)) << name;
    }
    // A connection for each request would make six; fewer means that at least one was reused.
    EXPECT_LT(site.acceptedConnections(), static_cast<std::size_t>(segments));
    const auto log = site.log();
    ASSERT_EQ(log.size(), static_cast<std::size_t>(segments));
    for (const auto& request : log) {
        // The fourth character from the end is the digit before ".ts": "seg003.ts" gives 3, which
        // is odd, so that request belongs to the bare session and must carry neither header.
        const bool fromPage = (request.path[request.path.size() - 4] - '0') % 2 == 0;
        EXPECT_EQ(request.header("Referer"), fromPage ? "https://page.example/watch" : "")
            << request.path;
        EXPECT_EQ(request.header("Cookie"), fromPage ? "session=abc" : "") << request.path;
    }
}

}  // namespace
}  // namespace mirl
