#pragma once
// A small HTTP/1.1 file server on 127.0.0.1 for tests (HLS renditions,
// network errors). Serves files under a root folder, with byte ranges;
// can be told to answer a status or to stall.
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mirl::platform::media::testing {

class LoopbackHttpServer {
  public:
    explicit LoopbackHttpServer(std::string root);
    ~LoopbackHttpServer();
    int port() const { return port_; }
    std::string url(const std::string& path) const;
    // Requests for this path get the status (with an empty body).
    void failPath(const std::string& path, int status);
    // Requests for this path are accepted and never answered.
    void stallPath(const std::string& path);
    // Requests for this path get 200 with the content type and no length,
    // then `prefix` and bytes of a fixed pseudo-random sequence, for as long
    // as the client reads.
    void serveEndless(const std::string& path, const std::string& contentType,
                      const std::string& prefix = {});
    // How many endless answers are being sent now.
    int endlessConnections() const { return endlessConnections_.load(); }
    // This path is served whole every time, without byte ranges: no
    // "Accept-Ranges", and a "Range" header is ignored.
    void refuseRanges(const std::string& path);
    // Every request without an "Authorization" header gets 401 with this
    // "WWW-Authenticate" challenge; any login is taken.
    void challenge(std::string wwwAuthenticate);
    std::vector<std::string> requests() const;
    // The raw request heads received, in order.
    std::vector<std::string> requestHeads() const;

  private:
    void serve();
    void answer(int client);
    void sendEndless(int client, const std::string& contentType, const std::string& prefix);

    std::string root_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::vector<std::thread> clients_;
    mutable std::mutex mutex_;
    std::map<std::string, int> failures_;
    std::vector<std::string> stalls_;
    std::vector<std::string> wholeOnly_;
    std::string challenge_;
    std::map<std::string, std::pair<std::string, std::string>> endless_;
    std::atomic<int> endlessConnections_{0};
    std::vector<std::string> requests_;
    std::vector<std::string> heads_;
};

}  // namespace mirl::platform::media::testing
