// Loopback helpers of the network tests: free ports, plain sockets the tests run as peers, and an
// application that records the events of its connections.
#ifndef QARN_NET_SUPPORT_H
#define QARN_NET_SUPPORT_H

#include "qarn.h"
#include "qnetframe.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace nettest {

// Tests never ask a real name server.
inline const bool offline = [] { return setenv("GP2X_OFFLINE", "1", 1) == 0; }();

inline sockaddr_in loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A listening socket on 127.0.0.1 at a free port.
inline int listenLoopback(uint16_t& port, int backlog = 16) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(0);
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, backlog) != 0) {
        close(s);
        return -1;
    }
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
    return s;
}

// A port nobody listens on right now.
inline uint16_t freePort() {
    uint16_t port = 0;
    int s = listenLoopback(port);
    close(s);
    return port;
}

inline int connectLoopback(uint16_t port) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(port);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}

inline int acceptWithin(int listener, int ms = 2000) {
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return -1;
    return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

inline bool sendAll(int s, const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        ssize_t r = send(s, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (r <= 0) return false;
        at += size_t(r);
    }
    return true;
}

// Reads until n bytes arrived, the peer closed, or ms passed.
inline std::string readBytes(int s, size_t n, int ms = 2000) {
    std::string out;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (out.size() < n) {
        int left =
            int(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                    .count());
        if (left <= 0) break;
        pollfd p{s, POLLIN, 0};
        if (poll(&p, 1, left) <= 0) break;
        char buf[65536];
        ssize_t r = recv(s, buf, std::min(sizeof buf, n - out.size()), 0);
        if (r <= 0) break;
        out.append(buf, size_t(r));
    }
    return out;
}

// Everything until the peer closes (or ms pass).
inline std::string readToClose(int s, int ms = 3000) {
    return readBytes(s, size_t(1) << 30, ms);
}

inline std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int v : b)
        s += char(v);
    return s;
}

// The frame a sender writes for payload.
inline std::vector<byte> frameOf(const std::vector<byte>& payload) {
    std::vector<byte> out(size_t(QNetFrameLength(payload.data(), dword(payload.size()))));
    out.resize(QNetFrameWrite(out.data(), payload.data(), dword(payload.size())));
    return out;
}

struct Event {
    byte connection;
    int32_t client;
    dword type;
    std::string data;
};

class Recorder : public ClassQarn {
  public:
    Recorder() : ClassQarn(nullptr) {}
    void OnNetMessage(byte connection, int32_t client, dword type, dword length, byte* data) override {
        events.push_back(
            {connection, client, type, data ? std::string(reinterpret_cast<char*>(data), length) : ""});
        if (hook) hook(events.back());
    }
    // Events of a type, in order.
    std::vector<Event> of(dword type) const {
        std::vector<Event> out;
        for (const Event& e : events)
            if (e.type == type) out.push_back(e);
        return out;
    }
    std::string dataOf(int32_t client) const {
        std::string out;
        for (const Event& e : events)
            if (e.type == 4 && e.client == client) out += e.data;
        return out;
    }
    std::vector<Event> events;
    std::function<void(const Event&)> hook;
};

// Polls the connections, as the frame does, until done() or ms pass.
inline bool pollUntil(std::initializer_list<ClassQConnect*> connections, const std::function<bool()>& done,
                      int ms = 3000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        for (ClassQConnect* c : connections)
            c->CheckSockets(nullptr);
        usleep(200);
    }
    return true;
}

} // namespace nettest

#endif
