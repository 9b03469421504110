// End to end, headless: qnet against an HTTP server run by the test, and a program on the
// engine whose two connections talk to each other through the frame loop.
#include "http_server.h"
#include "net_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>
#include <thread>

using namespace nettest;

namespace {

struct Fixture : ::testing::Test {
    void SetUp() override { dir = testsupport::makeTempDir("qnet"); }
    void TearDown() override { testsupport::removeTree(dir); }
    testsupport::RunResult get(const std::string& url, const std::string& clock = "virtual") {
        return testsupport::run(QNET, {"get", url, dir + "/out"},
                                {{"GP2X_OFFLINE", "1"}, {"GP2X_CLOCK", clock}}, dir);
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

// Every reply qnet cannot take ends non-zero with its reason and leaves OUT as it was: an old
// file keeps its bytes, a missing one stays missing, and no temporary file is left beside it.
TEST_F(QNet, BadRepliesLeaveOutAsItWas) {
    const struct {
        std::string reply, reason;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nshort", "closed after 5 of the 100 body bytes"},
        {"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nlonger", "more than the 2 body bytes"},
        {"HTTP/1.0 200 OK\r\nContent-Length: -1\r\n\r\nx", "not a number of bytes"},
        {"HTTP/1.0 200 OK\r\nContent-Length: 9223372036854775808\r\n\r\nx", "announces more than"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         "transfer coding (chunked)"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding : chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         "transfer coding (chunked)"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding:\r\n chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         "transfer coding (chunked)"},
        {"HTTP/1.0 304 Not Modified\r\n\r\n", "status 304 (not modified)"},
        {"HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:1/x\r\n\r\n", "redirects (status 302)"},
        {"HTTP/1.0 404 Not Found\r\nContent-Type: text/plain\r\n\r\nnot found", "status 404"},
        {"no header at all", "before the end of the response header"},
        {std::string(20480, 'g') + "\r\n\r\n", "not an HTTP response"},
    };
    for (bool existing : {true, false}) {
        for (const auto& c : cases) {
            if (existing)
                ASSERT_TRUE(testsupport::writeText(dir + "/out", "old contents"));
            else
                std::remove((dir + "/out").c_str());
            OneShotServer server(c.reply);
            auto r = get(server.url());
            EXPECT_EQ(r.status, 1) << c.reason << "\n" << r.output;
            EXPECT_NE(r.output.find(c.reason), std::string::npos) << r.output;
            if (existing)
                EXPECT_EQ(testsupport::readText(dir + "/out"), "old contents") << c.reason;
            else
                EXPECT_FALSE(testsupport::fileExists(dir + "/out")) << c.reason;
            EXPECT_EQ(testsupport::listDir(dir).size(), existing ? 1u : 0u) << c.reason;
        }
    }
    // A good reply replaces the old file.
    ASSERT_TRUE(testsupport::writeText(dir + "/out", "old contents"));
    OneShotServer server("HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nnew");
    auto r = get(server.url());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(testsupport::readText(dir + "/out"), "new");
    EXPECT_EQ(testsupport::listDir(dir).size(), 1u);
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
    const RefusingPort nobody;
    auto refused = get("http://127.0.0.1:" + std::to_string(nobody.port()) + "/");
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.output.find("cannot connect"), std::string::npos) << refused.output;
    auto unknown = get("http://no-such-host.invalid/");
    EXPECT_NE(unknown.status, 0);
    auto usage = testsupport::run(QNET, {"get"}, {}, dir);
    EXPECT_EQ(usage.status, 2);
}

// URLs that cannot be fetched and outputs that are no plain file are refused before anything is
// sent, with status 2 and a reason that does not repeat the whole URL.
TEST_F(QNet, RefusesBadUrlsAndOutputs) {
    // Nothing listens: a refused URL or output never gets as far as connecting.
    const RefusingPort nobody;
    const std::string url = "http://127.0.0.1:" + std::to_string(nobody.port()) + "/file.bin";
    const std::string longHost = "http://" + std::string(100000, 'h') + "/";
    const struct {
        std::string url, reason;
    } urls[] = {
        {"http://127.0.0.1:65536/", "port must be a number from 1 to 65535"},
        {"http://127.0.0.1:99999/", "port must be a number from 1 to 65535"},
        {"http://127.0.0.1:0/", "port must be a number from 1 to 65535"},
        {"http://127.0.0.1/a\r\nX: y", "a line break"},
        {"http://127.0.0.1/a b", "a space"},
        {"https://127.0.0.1/", "only http:// URLs"},
        {"", "the URL is empty"},
        {longHost, "longer than 767 characters"},
        {"http://user:secret@127.0.0.1/", "gives a user name before the host"},
        {"http://[::1]:8080/", "IPv6 address"},
    };
    for (const auto& u : urls) {
        auto r = get(u.url);
        EXPECT_EQ(r.status, 2) << u.reason;
        EXPECT_NE(r.output.find(u.reason), std::string::npos) << r.output.substr(0, 300);
        EXPECT_LT(r.output.size(), 300u) << u.reason;
        EXPECT_FALSE(testsupport::fileExists(dir + "/out"));
    }

    const std::string fifo = dir + "/fifo", folder = dir + "/folder";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(symlink("fifo", (dir + "/link").c_str()), 0);
    const struct {
        std::string out, reason;
    } outs[] = {
        {fifo, "is not a plain file"},
        {folder, "is a folder"},
        {dir + "/link", "is not a plain file"},
        {"/dev/null", "is not a plain file"},
    };
    for (const auto& o : outs) {
        auto r = testsupport::run(QNET, {"get", url, o.out}, {{"GP2X_OFFLINE", "1"}}, dir);
        EXPECT_EQ(r.status, 2) << o.out;
        EXPECT_NE(r.output.find(o.reason), std::string::npos) << r.output;
    }
    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // A folder that cannot take OUT is refused before connecting, with the system's reason.
    ASSERT_TRUE(testsupport::writeText(dir + "/plain", "x"));
    ASSERT_EQ(mkdir((dir + "/locked").c_str(), 0500), 0);
    const struct {
        std::string out, reason;
        bool needsPermissions; // root writes anywhere
    } folders[] = {
        {dir + "/missing/out", "No such file or directory", false},
        {dir + "/plain/out", "Not a directory", false},
        {dir + "/locked/out", "cannot write in its folder: Permission denied", true},
    };
    for (const auto& f : folders) {
        if (f.needsPermissions && geteuid() == 0) continue;
        auto r = testsupport::run(QNET, {"get", url, f.out}, {{"GP2X_OFFLINE", "1"}}, dir);
        EXPECT_EQ(r.status, 2) << f.out << "\n" << r.output;
        EXPECT_NE(r.output.find(f.reason), std::string::npos) << r.output;
    }
    EXPECT_TRUE(testsupport::listDir(dir + "/locked").empty());
    chmod((dir + "/locked").c_str(), 0700);
}

// A reply that is decided ends the fetch at once, though the server keeps the connection open;
// silence is counted in real seconds, also under the virtual clock. Under either clock.
TEST_F(QNet, EndsAsSoonAsTheReplyIsDecided) {
    const std::string header5 = "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\n";
    const struct {
        const char* name;
        std::vector<Piece> pieces;
        int status;
        std::string shown; // in the output
        std::string body;  // of OUT, when written
    } cases[] = {
        {"whole by its length", {{0, header5 + "hello"}}, 0, "length: 5", "hello"},
        {"body after 2 real seconds", {{0, header5}, {2000, "hel"}, {300, "lo"}}, 0, "length: 5", "hello"},
        {"no content", {{0, "HTTP/1.0 204 No Content\r\n\r\n"}}, 0, "status: 204", ""},
        {"not modified", {{0, "HTTP/1.0 304 Not Modified\r\n\r\n"}}, 1, "status 304 (not modified)", ""},
        {"above 64 MB",
         {{0, "HTTP/1.0 200 OK\r\nContent-Length: 67108865\r\n\r\nabc"}},
         1,
         "announces more than the 64 MB qnet takes",
         ""},
        {"above 64 MB, blank before the colon",
         {{0, "HTTP/1.0 200 OK\r\nContent-Length : 99999999\r\n\r\nab"}},
         1,
         "announces more than the 64 MB qnet takes",
         ""},
    };
    for (const char* clock : {"virtual", "real"}) {
        for (const auto& c : cases) {
            std::remove((dir + "/out").c_str());
            OneShotServer server(c.pieces, true);
            auto r = get(server.url(), clock);
            EXPECT_EQ(r.status, c.status) << c.name << ", " << clock << "\n" << r.output;
            EXPECT_NE(r.output.find(c.shown), std::string::npos) << c.name << "\n" << r.output;
            EXPECT_TRUE(server.clientClosedFirst()) << c.name << ", " << clock;
            if (c.status == 0)
                EXPECT_EQ(testsupport::readText(dir + "/out"), c.body) << c.name;
            else
                EXPECT_FALSE(testsupport::fileExists(dir + "/out")) << c.name;
        }
    }
}

using NetApp = Fixture;

TEST_F(NetApp, TwoConnectionsExchangePacketsAndAPing) {
    const std::string log = dir + "/log.txt";
    auto r = testsupport::run(NET_APP, {},
                              {{"NET_APP_LOG", log},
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
