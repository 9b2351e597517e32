#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace mirl::testing {

// A caption service on 127.0.0.1 (a port the system picks) for tests: it
// records every request byte for byte and answers what the test's handler
// says, by default a verbose-JSON transcription "caption <sequence>".
class LoopbackCaptionService {
  public:
    struct Request {
        std::string method;
        std::string path;
        // In the order sent; names as sent.
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;

        std::optional<std::string> header(const std::string& name) const;
        bool hasHeader(const std::string& name) const { return header(name).has_value(); }
    };
    struct Reply {
        int status = 200;
        std::string contentType = "application/json";
        std::string body;
        // A Content-Length other than the body's; none: the body's own.
        std::optional<std::uint64_t> declaredLength;
        // Answers without Content-Length, ending the body by closing.
        bool unsized = false;
        std::vector<std::pair<std::string, std::string>> extraHeaders;
        // Never answers (until the service stops).
        bool hang = false;
        // Sends the body one byte each interval, until the client leaves or
        // the service stops: never slow enough to count as a stall.
        std::optional<std::chrono::milliseconds> trickleEvery;
    };
    using Handler = std::function<Reply(const Request&)>;

    LoopbackCaptionService();
    ~LoopbackCaptionService();
    LoopbackCaptionService(const LoopbackCaptionService&) = delete;
    LoopbackCaptionService& operator=(const LoopbackCaptionService&) = delete;

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:PORT".
    std::string baseURL() const;
    void setHandler(Handler handler);

    std::vector<Request> requests() const;
    // Waits (a generous bound) until `count` requests arrived.
    bool waitForRequests(std::size_t count);

    static Reply transcription(const std::string& text);

  private:
    void acceptLoop();
    void serve(int client);
    void forget(int client);

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Handler handler_;
    std::vector<Request> requests_;
    std::vector<int> openClients_;
    std::vector<std::thread> clients_;
    std::thread acceptor_;
};

}  // namespace mirl::testing
