// End to end, headless: qnet against an HTTP server run by the test, and a program on the
// engine whose two connections talk to each other through the frame loop.
#include "net_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

using namespace nettest;

namespace {

// Serves one request with the given response and closes; keeps the request it read.
class OneShotServer {
  public:
    explicit OneShotServer(std::string response) : response(std::move(response)) {
        listener = listenLoopback(port);
        worker = std::thread([this] {
            int peer = acceptWithin(listener, 10000);
            if (peer < 0) return;
            std::string got;
            while (got.find("\r\n\r\n") == std::string::npos) {
                std::string more = readBytes(peer, 1, 5000);
                if (more.empty()) break;
                got += more;
            }
            request = got;
            sendAll(peer, this->response);
            close(peer);
        });
    }
    ~OneShotServer() {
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
    std::string response;
    int listener = -1;
    std::thread worker;
};

struct Fixture : ::testing::Test {
    void SetUp() override { dir = testsupport::makeTempDir("qnet"); }
    void TearDown() override { testsupport::removeTree(dir); }
    testsupport::RunResult get(const std::string& url) {
        return testsupport::run(QNET, {"get", url, dir + "/out"},
                                {{"GP2X_OFFLINE", "1"}, {"GP2X_CLOCK", "virtual"}}, dir);
    }
    std::string dir;
};

using QNet = Fixture;

TEST_F(QNet, GetWritesTheBody) {
    std::string body(200000, 0);
    std::mt19937 rng(5);
    for (char& c : body)
        c = char(rng());
    OneShotServer server("HTTP/1.0 200 OK\r\nContent-Type: application/x-test\r\nContent-Length: " +
                         std::to_string(body.size()) + "\r\n\r\n" + body);
    auto r = get(server.url());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("status: 200\ncontent-type: application/x-test\nlength: 200000\n"),
              std::string::npos)
        << r.output;
    EXPECT_TRUE(testsupport::readText(dir + "/out") == body);
    EXPECT_EQ(server.request.substr(0, 20), "GET /file.bin HTTP/1");
}

TEST_F(QNet, ChunkedBodyIsPassedRaw) {
    const std::string chunked = "5\r\nhello\r\n0\r\n\r\n";
    OneShotServer server("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked);
    auto r = get(server.url());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(testsupport::readText(dir + "/out"), chunked);
}

TEST_F(QNet, Failures) {
    {
        OneShotServer server("HTTP/1.0 404 Not Found\r\nContent-Type: text/plain\r\n\r\ngone");
        auto r = get(server.url());
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.output.find("status: 404"), std::string::npos) << r.output;
    }
    {
        OneShotServer server("no header at all");
        auto r = get(server.url());
        EXPECT_NE(r.status, 0) << r.output;
    }
    auto refused = get("http://127.0.0.1:" + std::to_string(freePort()) + "/");
    EXPECT_NE(refused.status, 0);
    auto unknown = get("http://no-such-host.invalid/");
    EXPECT_NE(unknown.status, 0);
    auto usage = testsupport::run(QNET, {"get"}, {}, dir);
    EXPECT_EQ(usage.status, 2);
}

using NetApp = Fixture;

TEST_F(NetApp, TwoConnectionsExchangePacketsAndAPing) {
    const uint16_t port = freePort();
    const std::string log = dir + "/log.txt";
    auto r = testsupport::run(NET_APP, {},
                              {{"NET_APP_LOG", log},
                               {"NET_APP_PORT", std::to_string(port)},
                               {"GP2X_OFFLINE", "1"},
                               {"GP2X_CLOCK", "virtual"},
                               {"GP2X_MAX_FRAMES", "3000"},
                               {"GP2X_MENU", ""}},
                              dir);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(testsupport::readText(log), "connection 0 client 0 event 1 127.0.0.1\n"
                                          "connection 1 client 0 event 0 127.0.0.1\n"
                                          "connection 0 client 1 event 2 127.0.0.1\n"
                                          "connection 1 packet hello\n"
                                          "connection 0 packet world\n"
                                          "connection 0 ping request from 1\n"
                                          "connection 1 ping reply, time ok\n"
                                          "connection 0 client 1 event 3 \n"
                                          "end\n");
}

} // namespace
