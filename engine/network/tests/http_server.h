// An HTTP server of the tests' own on 127.0.0.1: it serves one request with a response given in
// pieces, for the tests that run qnet against it.
#ifndef QARN_NET_HTTP_SERVER_H
#define QARN_NET_HTTP_SERVER_H

#include "net_support.h"

#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace nettest {

// A piece of a response, sent after a pause.
struct Piece {
    int pauseMs;
    std::string bytes;
};

// Serves one request with the given response and closes; keeps the request it read. With
// keepOpen the connection stays open after the response until the client closes it, for 20
// seconds at most.
class OneShotServer {
  public:
    explicit OneShotServer(std::string response) : OneShotServer({{0, std::move(response)}}, false) {}
    OneShotServer(std::vector<Piece> pieces, bool keepOpen) : pieces(std::move(pieces)) {
        listener = listenLoopback(port);
        worker = std::thread([this, keepOpen] {
            int peer = acceptWithin(listener, 10000);
            if (peer < 0) return;
            std::string got;
            while (got.find("\r\n\r\n") == std::string::npos) {
                std::string more = readBytes(peer, 1, 5000);
                if (more.empty()) break;
                got += more;
            }
            request = got;
            for (const Piece& p : this->pieces) {
                if (p.pauseMs) usleep(useconds_t(p.pauseMs) * 1000);
                sendAll(peer, p.bytes);
            }
            if (keepOpen) {
                pollfd w{peer, POLLIN, 0};
                char c;
                clientClosed = poll(&w, 1, 20000) == 1 && recv(peer, &c, 1, 0) <= 0;
            }
            close(peer);
        });
    }
    ~OneShotServer() { stop(); }
    // Whether the client closed the connection the server kept open (once the exchange is over).
    bool clientClosedFirst() {
        stop();
        return clientClosed;
    }
    void stop() {
        if (!worker.joinable()) return;
        shutdown(listener, SHUT_RDWR);
        worker.join();
        close(listener);
    }
    std::string url(const std::string& path = "/file.bin") const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
    std::string request;
    uint16_t port = 0;

  private:
    std::vector<Piece> pieces;
    bool clientClosed = false;
    int listener = -1;
    std::thread worker;
};

} // namespace nettest

#endif
