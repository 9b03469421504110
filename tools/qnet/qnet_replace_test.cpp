// How qnet replaces OUT: any name the folder takes, and only with the file qnet wrote, whatever
// another program puts under its temporary name. Headless against an HTTP server on 127.0.0.1.
#include "link_racer.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <iostream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

namespace {

// Answers every request with the same response until it is destroyed.
class Server {
  public:
    explicit Server(std::string reply) : reply(std::move(reply)) {
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            listen(listener, 16) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size) != 0)
            return;
        port = ntohs(a.sin_port);
        worker = std::thread([this] {
            for (;;) {
                const int peer = accept(listener, nullptr, nullptr);
                if (peer < 0) return;
                const timeval wait{5, 0};
                setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
                std::string got;
                char buf[1024];
                ssize_t n;
                while (got.find("\r\n\r\n") == std::string::npos && (n = recv(peer, buf, sizeof buf, 0)) > 0)
                    got.append(buf, size_t(n));
                for (size_t at = 0;
                     at < this->reply.size() &&
                     (n = send(peer, this->reply.data() + at, this->reply.size() - at, MSG_NOSIGNAL)) > 0;)
                    at += size_t(n);
                close(peer);
            }
        });
    }
    ~Server() {
        shutdown(listener, SHUT_RDWR);
        if (worker.joinable()) worker.join();
        close(listener);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/body.bin"; }
    uint16_t port = 0;

  private:
    std::string reply;
    int listener = -1;
    std::thread worker;
};

struct QNetReplace : ::testing::Test {
    void SetUp() override {
        dir = testsupport::makeTempDir("qnet-replace");
        for (size_t i = 0; i < body.size(); ++i)
            body[i] = char(i * 7 + i / 251);
    }
    void TearDown() override { testsupport::removeTree(dir); }
    testsupport::RunResult get(const std::string& url, const std::string& out) {
        return testsupport::run(QNET_PROGRAM, {"get", url, out},
                                {{"GP2X_OFFLINE", "1"}, {"GP2X_CLOCK", "virtual"}}, dir);
    }
    std::string reply() const {
        return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    std::string dir;
    std::string body = std::string(60000, '\0');
};

TEST_F(QNetReplace, LongNamesUpToTheFoldersLimit) {
    Server server(reply());
    ASSERT_NE(server.port, 0);
    const struct {
        size_t length;
        int status;
        std::string said;
    } cases[] = {
        {250, 0, ""}, {255, 0, ""}, {256, 2, "File name too long; qnet writes only to a plain file"}};
    for (const auto& c : cases) {
        const std::string out(c.length, 'o');
        const auto r = get(server.url(), out);
        EXPECT_EQ(r.status, c.status) << c.length << ": " << r.output;
        EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
        EXPECT_TRUE(testsupport::readText(dir + "/" + out) == (c.status ? "" : body)) << c.length;
        EXPECT_EQ(testsupport::listDir(dir).size(), c.status ? 0u : 1u) << c.length;
        unlink((dir + "/" + out).c_str());
    }
}

// Another program that puts a link to a file outside in place of each new temporary file as soon
// as it appears: the file outside is never written, OUT is the old file or the whole body and
// never the link, a run the link reached ends non-zero with the reason, and the links stay.
TEST_F(QNetReplace, ALinkPutInPlaceOfTheTemporaryFileIsNeverFollowedNorKept) {
    Server server(reply());
    ASSERT_NE(server.port, 0);
    const std::string outside = testsupport::makeTempDir("qnet-outside"), victim = outside + "/victim";
    ASSERT_TRUE(testsupport::writeText(victim, "not a body"));
    const std::string out = dir + "/out";
    int runs = 0, reached = 0;
    for (int run = 0; run < 40; ++run) {
        unlink(out.c_str()); // never through what an earlier run may have left there
        ASSERT_TRUE(testsupport::writeText(out, "old body"));
        testsupport::LinkRacer racer(dir, ".tmp-", victim);
        ASSERT_TRUE(racer.Ready());
        const auto r = get(server.url(), out);
        const std::vector<std::string> swapped = racer.Stop();
        ++runs;
        EXPECT_EQ(testsupport::readText(victim), "not a body") << run;
        struct stat st;
        ASSERT_EQ(lstat(out.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << run;
        if (r.status == 0) {
            EXPECT_TRUE(testsupport::readText(out) == body) << run;
        } else {
            ++reached;
            EXPECT_EQ(r.status, 1) << r.output;
            EXPECT_NE(
                r.output.find("cannot write the body: its temporary file was replaced by another program"),
                std::string::npos)
                << r.output;
            EXPECT_EQ(testsupport::readText(out), "old body") << run;
        }
        EXPECT_EQ(racer.RemoveLinks(r.status != 0), std::vector<std::string>{})
            << "the racer's links that went";
        EXPECT_EQ(testsupport::listDir(dir), std::vector<std::string>{"out"}) << run;
    }
    std::cout << "qnet: " << runs << " raced runs, the link reached " << reached << " before the rename\n";
    testsupport::removeTree(outside);
}

} // namespace
