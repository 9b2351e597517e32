/*
 * Serves HTTP on a loopback socket: one thread accepts, and each connection gets a thread that
 * reads a single request, asks the handler for a Reply, records the request, then sends, trickles
 * or withholds the answer. mutex_ guards the handler, the recorded requests and the list of open
 * sockets. changed_ wakes both tests waiting for requests and connection threads waiting for the
 * stop. Destruction raises stopping_, shuts the sockets down to end blocked reads, and joins the
 * threads before closing the listener.
 */
#include "live-captions/testing/loopback_caption_service.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "foundation/string_extensions.h"

namespace mirl::testing {

namespace {

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    // For "  a b " the first kept index is 2 and the last is 4, so 3 characters remain: "a b".
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool sendAll(int socket, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a departed
        // client into an error return instead of a SIGPIPE that would end the test process.
        const auto n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

const char* reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

}  // namespace

std::optional<std::string> LoopbackCaptionService::Request::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        // Names match whatever their case, and the first of several equal headers wins.
        if (lowercased(key) == lowercased(name)) return value;
    }
    return std::nullopt;
}

LoopbackCaptionService::Reply LoopbackCaptionService::transcription(const std::string& text) {
    Reply reply;
    std::string escaped;
    for (const char c : text) {
        if (c == '"' || c == '\\') escaped += '\\';
        escaped += c;
    }
    reply.body = "{\"text\":\"" + escaped + "\",\"language\":\"en\",\"segments\":[]}";
    return reply;
}

LoopbackCaptionService::LoopbackCaptionService() {
    handler_ = [](const Request& request) {
        return transcription("caption " + request.header("X-Mirl-Sequence").value_or("?"));
    };
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::runtime_error("caption service: no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the system for a free port; getsockname then writes the chosen one back into
    // `address`.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener_);
        throw std::runtime_error("caption service: cannot listen");
    }
    port_ = ntohs(address.sin_port);
    // Started last, because the loop uses the listener at once and a constructor that throws must
    // not leave a running thread behind.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

LoopbackCaptionService::~LoopbackCaptionService() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    {
        std::lock_guard lock(mutex_);
        // Shutting down rather than closing ends a blocked recv while the descriptor stays with
        // its serving thread, which closes it in forget.
        for (const int client : openClients_) ::shutdown(client, SHUT_RDWR);
        changed_.notify_all();
    }
    // The acceptor goes first because it alone appends to clients_, so the list is settled for the
    // loop below. The mutex is already released, as the finishing threads need it in forget.
    acceptor_.join();
    for (auto& client : clients_) client.join();
    ::close(listener_);
}

std::string LoopbackCaptionService::baseURL() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void LoopbackCaptionService::setHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

std::vector<LoopbackCaptionService::Request> LoopbackCaptionService::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// Counts all requests since construction, not just new ones; returns false after 60 seconds.
bool LoopbackCaptionService::waitForRequests(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60),
                             [&] { return requests_.size() >= count; });
}

void LoopbackCaptionService::acceptLoop() {
    while (!stopping_) {
        pollfd entry{listener_, POLLIN, 0};
        // The 100 ms timeout lets the loop look at stopping_ even when nobody connects.
        if (::poll(&entry, 1, 100) <= 0) continue;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        std::lock_guard lock(mutex_);
        // Listed before its thread starts, so forget finds the entry to erase.
        openClients_.push_back(client);
        clients_.emplace_back([this, client] { serve(client); });
    }
}

void LoopbackCaptionService::serve(int client) {
    std::string data;
    char buffer[65536];
    std::size_t headEnd = std::string::npos;
    std::size_t bodyLength = 0;
    Request request;
    while (true) {
        if (headEnd == std::string::npos) {
            // Searches all data so far, so a blank line split across two reads is still found.
            headEnd = data.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                const auto head = data.substr(0, headEnd);
                std::size_t lineEnd = head.find("\r\n");
                const auto first = head.substr(0, lineEnd);
                const auto space = first.find(' ');
                request.method = first.substr(0, space);
                // In "POST /v1/x HTTP/1.1" the outer spaces are at 4 and 10, giving 10 - 4 - 1 = 5
                // characters: "/v1/x".
                request.path = first.substr(space + 1, first.rfind(' ') - space - 1);
                while (lineEnd != std::string::npos && lineEnd < head.size()) {
                    const auto start = lineEnd + 2;
                    lineEnd = head.find("\r\n", start);
                    const auto line = head.substr(
                        start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
                    const auto colon = line.find(':');
                    if (colon == std::string::npos) continue;
                    request.headers.emplace_back(line.substr(0, colon),
                                                 trim(line.substr(colon + 1)));
                }
                if (const auto length = request.header("Content-Length")) {
                    bodyLength = std::stoull(*length);
                }
            }
        }
        // The 4 is the blank-line marker's length. Without a Content-Length the body counts as
        // empty and the request is complete at that marker.
        if (headEnd != std::string::npos && data.size() >= headEnd + 4 + bodyLength) break;
        const auto n = ::recv(client, buffer, sizeof buffer, 0);
        // Reached when the client leaves early or the destructor shuts the socket; the partial
        // request is neither recorded nor answered.
        if (n <= 0) {
            forget(client);
            return;
        }
        data.append(buffer, static_cast<std::size_t>(n));
    }
    request.body = data.substr(headEnd + 4, bodyLength);
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        // Calling a copy outside the lock lets a handler use setHandler or requests, which take
        // the same non-recursive mutex.
        handler = handler_;
    }
    const Reply reply = handler(request);
    {
        std::lock_guard lock(mutex_);
        // Recorded before any byte is sent, so a client that has its answer can count on its
        // request being listed. The handler itself sees only earlier ones.
        requests_.push_back(request);
        changed_.notify_all();
    }
    if (reply.hang) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return stopping_.load(); });
        lock.unlock();
        forget(client);
        return;
    }
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) +
                       "\r\nContent-Type: " + reply.contentType + "\r\nConnection: close\r\n";
    if (!reply.unsized) {
        // A 10-byte body declared as 20 leaves the client waiting for 10 more when the connection
        // ends.
        head +=
            "Content-Length: " + std::to_string(reply.declaredLength.value_or(reply.body.size())) +
            "\r\n";
    }
    for (const auto& [name, value] : reply.extraHeaders) head += name + ": " + value + "\r\n";
    head += "\r\n";
    if (reply.trickleEvery) {
        bool sent = sendAll(client, head);
        for (std::size_t i = 0; sent && i < reply.body.size(); ++i) {
            sent = sendAll(client, reply.body.substr(i, 1));
            std::unique_lock lock(mutex_);
            // Doubles as the pause between bytes: false once the interval has passed, true as soon
            // as the service stops.
            if (changed_.wait_for(lock, *reply.trickleEvery, [this] { return stopping_.load(); })) {
                break;
            }
        }
    } else if (sendAll(client, head)) {
        sendAll(client, reply.body);
    }
    ::shutdown(client, SHUT_WR);
    // Reads until the client closes, because closing with unread input can reset the connection
    // and cost the client the end of its answer.
    while (::recv(client, buffer, sizeof buffer, 0) > 0) {
    }
    forget(client);
}

void LoopbackCaptionService::forget(int client) {
    std::lock_guard lock(mutex_);
    // Erasing and closing under one lock matters because the system may reuse the number at once,
    // and the destructor could then shut down another socket.
    std::erase(openClients_, client);
    ::close(client);
}

}  // namespace mirl::testing
