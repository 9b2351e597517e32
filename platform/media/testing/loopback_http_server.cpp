/*
 * Answers HTTP requests on a loopback port from files on disk, with behaviours that a test can
 * switch on per path. The constructor opens the socket and starts an accept thread, which gives
 * each connection a thread of its own; that one reads a single request, picks an answer and
 * closes. Tests change the behaviours and read the request log from their own thread, so both go
 * through mutex_. The loops that could run on without end watch stopping_, which lets the
 * destructor join their threads.
 */
#include "platform/media/testing/loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>

namespace mirl::platform::media::testing {

LoopbackHttpServer::LoopbackHttpServer(std::string root) : root_(std::move(root)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, so servers running side by side don't collide;
    // getsockname() then tells which one it was.
    address.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, since serve() uses listener_ from the new thread at once.
    thread_ = std::thread([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    // The accept thread is joined first because it alone appends to clients_; after that the
    // vector can be walked without a lock. The listener is closed last, so its descriptor number
    // cannot be reused while serve() still polls it.
    thread_.join();
    for (auto& client : clients_) client.join();
    ::close(listener_);
}

std::string LoopbackHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

void LoopbackHttpServer::failPath(const std::string& path, int status) {
    std::lock_guard lock(mutex_);
    // Keys carry the leading slash because answer() looks them up by the path in the request line:
    // "a.ts" is stored as "/a.ts".
    failures_["/" + path] = status;
}

void LoopbackHttpServer::stallPath(const std::string& path) {
    std::lock_guard lock(mutex_);
    stalls_.push_back("/" + path);
}

void LoopbackHttpServer::serveEndless(const std::string& path, const std::string& contentType,
                                      const std::string& prefix) {
    std::lock_guard lock(mutex_);
    endless_["/" + path] = {contentType, prefix};
}

void LoopbackHttpServer::refuseRanges(const std::string& path) {
    std::lock_guard lock(mutex_);
    wholeOnly_.push_back("/" + path);
}

void LoopbackHttpServer::challenge(std::string wwwAuthenticate) {
    std::lock_guard lock(mutex_);
    challenge_ = std::move(wwwAuthenticate);
}

std::vector<std::string> LoopbackHttpServer::requestHeads() const {
    std::lock_guard lock(mutex_);
    return heads_;
}

std::vector<std::string> LoopbackHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void LoopbackHttpServer::serve() {
    while (!stopping_) {
        pollfd pfd{listener_, POLLIN, 0};
        // The 50 ms limit brings the loop back to stopping_ even when nobody connects.
        if (::poll(&pfd, 1, 50) <= 0) continue;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        clients_.emplace_back([this, client] {
            answer(client);
            ::close(client);
        });
    }
}

namespace {

bool sendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        // send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE, which would by default end the test process.
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

void LoopbackHttpServer::answer(int client) {
    std::string request;
    char buffer[4096];
    // A head can arrive in several pieces, so this reads up to the blank line. Each wait is
    // limited to two seconds; a client that goes quiet or closes early is dropped with no answer
    // and no log entry.
    while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd pfd{client, POLLIN, 0};
        if (::poll(&pfd, 1, 2000) <= 0) return;
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        request.append(buffer, static_cast<size_t>(n));
    }
    std::istringstream lines(request);
    std::string method, path, version;
    lines >> method >> path >> version;
    const auto query = path.find('?');
    // The query is cut off before the lookups: "/a.ts?x=1" is logged, matched and opened as
    // "/a.ts".
    if (query != std::string::npos) path.resize(query);
    int64_t rangeStart = -1;
    const auto range = request.find("Range: bytes=");
    if (range != std::string::npos) rangeStart = std::atoll(request.c_str() + range + 13);
    int status = 0;
    bool stall = false;
    bool wholeOnly = false;
    std::string challenge;
    std::optional<std::pair<std::string, std::string>> endless;
    {
        // The settings are copied out in one locked step, so the lock is not held during the slow
        // sending or stalling below.
        std::lock_guard lock(mutex_);
        requests_.push_back(path);
        heads_.push_back(request.substr(0, request.find("\r\n\r\n")));
        if (auto it = failures_.find(path); it != failures_.end()) status = it->second;
        stall = std::find(stalls_.begin(), stalls_.end(), path) != stalls_.end();
        wholeOnly = std::find(wholeOnly_.begin(), wholeOnly_.end(), path) != wholeOnly_.end();
        challenge = challenge_;
        if (auto it = endless_.find(path); it != endless_.end()) endless = it->second;
    }
    // When several behaviours fit one request, the challenge comes first, then endless, then
    // stall, then the status. The request is already logged here, so a refused one shows up in
    // requests() too.
    if (!challenge.empty() && request.find("\r\nAuthorization: ") == std::string::npos) {
        sendAll(client, "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: " + challenge +
                            "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    if (endless) return sendEndless(client, endless->first, endless->second);
    if (stall) {
        while (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return;
    }
    std::ifstream file(root_ + path, std::ios::binary);
    // A status from failPath() is kept whether or not the file exists; 404 is for requests without
    // one.
    if (status == 0 && (!file || path.find("..") != std::string::npos)) status = 404;
    if (status != 0) {
        sendAll(client, "HTTP/1.1 " + std::to_string(status) +
                            " Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    std::string body((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto total = static_cast<int64_t>(body.size());
    std::string head;
    const std::string type =
        path.size() > 5 && path.substr(path.size() - 5) == ".m3u8" ? "application/vnd.apple.mpegurl"
        : path.size() > 3 && path.substr(path.size() - 3) == ".ts" ? "video/mp2t"
                                                                   : "application/octet-stream";
    // Just the start of a range counts, and the answer runs to the end of the file. With 1000
    // bytes, "bytes=400-" gives "bytes 400-999/1000" and 600 bytes. A start of 0, a start at or
    // past the end, or no range gives 200 with the whole file.
    if (!wholeOnly && rangeStart > 0 && rangeStart < total) {
        head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " +
               std::to_string(rangeStart) + "-" + std::to_string(total - 1) + "/" +
               std::to_string(total) + "\r\n";
        body = body.substr(static_cast<size_t>(rangeStart));
    } else {
        head = "HTTP/1.1 200 OK\r\n";
    }
    // body is already cut here, so the length is that of the part being sent. HEAD gets the same
    // head without the body.
    head += "Content-Type: " + type + (wholeOnly ? "" : "\r\nAccept-Ranges: bytes") +
            "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    sendAll(client, head);
    if (method != "HEAD") sendAll(client, body);
}

void LoopbackHttpServer::sendEndless(int client, const std::string& contentType,
                                     const std::string& prefix) {
    ++endlessConnections_;
    bool open = sendAll(client, "HTTP/1.1 200 OK\r\nContent-Type: " + contentType +
                                    "\r\nConnection: close\r\n\r\n" + prefix);
    // The state must not start at zero: shifts and xors would keep it there and every byte would
    // be the same.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;  // xorshift64, the same bytes every time
    std::string chunk(16384, '\0');
    while (open && !stopping_) {
        for (char& byte : chunk) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            byte = static_cast<char>(state >> 56);
        }
        // A client that stops reading without closing must not keep the
        // server from stopping.
        for (size_t sent = 0; open && sent < chunk.size() && !stopping_;) {
            pollfd pfd{client, POLLOUT, 0};
            if (::poll(&pfd, 1, 50) <= 0) continue;
            // POLLOUT promises only some room, so a blocking send of the rest could hang past
            // stopping_. MSG_DONTWAIT takes what fits, and the loop goes on from there.
            const ssize_t n = ::send(client, chunk.data() + sent, chunk.size() - sent,
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                sent += static_cast<size_t>(n);
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                open = false;
            }
        }
        // POLLHUP and errors end the answer too.
        pollfd pfd{client, 0, 0};
        // No events are requested because poll() reports hang-ups and errors regardless; the zero
        // timeout makes this a check, not a wait.
        if (::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR))) open = false;
    }
    --endlessConnections_;
}

}  // namespace mirl::platform::media::testing
