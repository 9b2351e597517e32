#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace mirl::platform::http {

// A tiny HTTP/1.1 server on 127.0.0.1 (a port the system picks) for tests.
// Each connection serves one request and closes. Routes, by path (a query
// is ignored):
//   /hello            200, body "hello world"
//   /missing          404
//   /bytes            200, body "0123456789", honouring "Range: bytes=a-b"
//   /echo-header      200, body = the value of the X-Probe request header
//   /protected        401 with a Basic challenge without an Authorization
//                     header, else 200 with that header's value as body
//   /protected-digest the same with a Digest challenge (and a body of its
//                     own), answered 200 to any Digest Authorization
//   /redirect-other-host  302 to /protected on "localhost", another host
//   /redirect         302 to /hello
//   /redirect-file    302 to file:///etc/passwd
//   /redirect-loop    302 to itself
//   /big              200, 4096 bytes with a Content-Length
//   /big-unsized      200, 4096 bytes ended by closing the connection
//   /silent           reads the request and never answers
// plus whatever setResponse() adds.
class HttpTestServer {
  public:
    HttpTestServer();
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string url(const std::string& path) const;
    // A URL on a loopback port where nothing listens, so connecting fails.
    std::string unreachableURL(const std::string& path) const;

    // Serves `body` with `status` at `path` from now on.
    void setResponse(const std::string& path, int status, std::string body);

    // Waits until `count` requests for `path` arrived, or a generous bound.
    bool waitForRequests(const std::string& path, int count = 1);
    int requestCount(const std::string& path);

  private:
    void acceptLoop();
    void serve(int client);
    void respond(int client, const std::string& path, const std::string& head);

    int listener_ = -1;
    std::uint16_t port_ = 0;
    // Bound but never listening: holds unreachablePort_ so no one takes it.
    int unreachable_ = -1;
    std::uint16_t unreachablePort_ = 0;
    std::map<std::string, std::pair<int, std::string>> extraResponses_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::map<std::string, int> requests_;
    std::vector<int> clients_;
    std::vector<std::thread> handlers_;
    std::thread acceptor_;
};

}  // namespace mirl::platform::http
