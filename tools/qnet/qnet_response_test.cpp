// qnet's judging of URLs and responses: every way a reply can be wrong gets its own sentence, and
// a good reply's body is exactly what its Content-Length announces.
#include "qnet_deadline.h"
#include "qnet_response.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Outcome {
    bool good;
    std::string failure, body;
    unsigned status;
};

// The reply pushed as data events of the given size, then the connection's end.
Outcome Judge(const std::string& reply, size_t piece, bool silent = false, dword capacity = 1u << 20) {
    qnet::Response r(capacity);
    for (size_t at = 0; at < reply.size() && !r.Judged(); at += piece) {
        const std::string part = reply.substr(at, piece);
        r.Data(reinterpret_cast<const byte*>(part.data()), dword(part.size()));
    }
    r.Closed(silent);
    Outcome o{r.Good(), r.Failure(), "", r.Status()};
    if (r.Good()) {
        std::string body(r.BodyLength(), '\0');
        EXPECT_TRUE(r.CopyBody(reinterpret_cast<byte*>(&body[0]), dword(body.size())));
        o.body = body;
    }
    return o;
}

const std::string kChunked =
    "the server sent its body with a transfer coding (chunked), which an HTTP/1.0 request does not accept";

TEST(QNetResponse, EachFaultIsNamed) {
    const struct {
        const char* name;
        std::string reply;
        bool silent;
        std::string failure; // empty: good
        std::string body;
    } cases[] = {
        {"length", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, "", "hello"},
        {"no length", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nuntil close", false, "",
         "until close"},
        {"empty body", "HTTP/1.0 204 No Content\r\nContent-Length: 0\r\n\r\n", false, "", ""},
        {"silence after the whole body", "HTTP/1.0 200 OK\r\ncontent-length:  3 \r\n\r\nabc", true, "",
         "abc"},
        {"short body", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nhello", false,
         "the connection closed after 5 of the 10 body bytes its Content-Length announced", ""},
        {"silence in the body", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nhello", true,
         "no data arrived for 30 seconds after 5 of the 10 body bytes its Content-Length announced", ""},
        {"silence without a length", "HTTP/1.0 200 OK\r\n\r\nhello", true, "no data arrived for 30 seconds",
         ""},
        {"negative length", "HTTP/1.0 200 OK\r\nContent-Length: -5\r\n\r\nhello", false,
         "the Content-Length field is not a number of bytes", ""},
        {"empty length", "HTTP/1.0 200 OK\r\nContent-Length: \r\n\r\nhello", false,
         "the Content-Length field is not a number of bytes", ""},
        {"2^63", "HTTP/1.0 200 OK\r\nContent-Length: 9223372036854775808\r\n\r\nhello", false,
         "the Content-Length field announces more than the 1 MB qnet takes", ""},
        {"2^64 and more", "HTTP/1.0 200 OK\r\nContent-Length: 184467440737095516160\r\n\r\nx", false,
         "the Content-Length field announces more than the 1 MB qnet takes", ""},
        {"two lengths", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello", false,
         "the response gives two different Content-Length fields", ""},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", false,
         kChunked, ""},
        {"blank before the colon",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding : chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", false, kChunked,
         ""},
        {"any case, tabs", "HTTP/1.1 200 OK\r\nTRANSFER-encoding\t:\tchunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         false, kChunked, ""},
        {"folded value", "HTTP/1.1 200 OK\r\nTransfer-Encoding:\r\n chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         false, kChunked, ""},
        {"folded before the colon",
         "HTTP/1.1 200 OK\r\nX: 1\r\nTransfer-Encoding\r\n\t: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", false,
         kChunked, ""},
        {"folded after the status line",
         "HTTP/1.1 200 OK\r\n Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", false,
         "the response header continues its status line on a folded line", ""},
        {"folded length", "HTTP/1.0 200 OK\r\nContent-Length:\r\n\t 5\r\n\r\nhello", false, "", "hello"},
        {"length with a blank before the colon", "HTTP/1.0 200 OK\r\nContent-Length : 10\r\n\r\nhello", false,
         "the connection closed after 5 of the 10 body bytes its Content-Length announced", ""},
        {"length at the limit", "HTTP/1.0 200 OK\r\nContent-Length: 1048576\r\n\r\nhello", false,
         "the connection closed after 5 of the 1048576 body bytes its Content-Length announced", ""},
        {"length above the limit", "HTTP/1.0 200 OK\r\nContent-Length: 1048577\r\n\r\nhello", false,
         "the Content-Length field announces more than the 1 MB qnet takes", ""},
        {"not modified", "HTTP/1.0 304 Not Modified\r\nContent-Length: 5000000\r\n\r\n", false,
         "the server answered with status 304 (not modified), though qnet's request was not conditional", ""},
        {"no content, bytes after it", "HTTP/1.0 204 No Content\r\nContent-Length: 4\r\n\r\njunk", false, "",
         ""},
        {"redirect", "HTTP/1.0 302 Found\r\nLocation: http://elsewhere/\r\nContent-Length: 0\r\n\r\n", false,
         "the server redirects (status 302) to http://elsewhere/, and qnet does not follow redirects", ""},
        {"error status", "HTTP/1.0 404 Not Found\r\n\r\ngone", false, "the server answered with status 404",
         ""},
        {"informational status", "HTTP/1.0 100 Continue\r\n\r\n", false,
         "the server answered with status 100", ""},
        {"garbage", "no header at all\r\n\r\nbody", false, "the server's reply is not an HTTP response", ""},
        {"status without digits", "HTTP/1.0 2x0 OK\r\n\r\n", false,
         "the server's reply is not an HTTP response", ""},
        {"cut header", "HTTP/1.0 200 OK\r\nContent-Le", false,
         "the server closed the connection before the end of the response header", ""},
        {"nothing", "", false, "the server closed the connection without answering", ""},
        {"silence before the header", "HTTP/1.0", true, "no data arrived for 30 seconds", ""},
    };
    for (const auto& c : cases) {
        for (size_t piece : {size_t(1), size_t(7), size_t(1) << 20}) {
            const Outcome o = Judge(c.reply, piece, c.silent);
            EXPECT_EQ(o.failure, c.failure) << c.name << ", pieces of " << piece;
            EXPECT_EQ(o.good, c.failure.empty()) << c.name;
            if (o.good) {
                EXPECT_EQ(o.body, c.body) << c.name;
            }
        }
    }
}

TEST(QNetResponse, LimitsOfSizeAndHeader) {
    const std::string big = "HTTP/1.0 200 OK\r\n\r\n" + std::string(2000, 'x');
    EXPECT_EQ(Judge(big, 100, false, 1024).failure, "the response is larger than the 1024 bytes qnet takes");
    const std::string endless = "HTTP/1.0 200 OK\r\nX: " + std::string(70000, 'y');
    EXPECT_EQ(Judge(endless, 4096, false, 1u << 20).failure, "the response header is longer than 64 KB");
    // Outside text in a redirect is shown printable and cut.
    const Outcome o = Judge("HTTP/1.0 301 Moved\r\nLocation: a\x01" + std::string(300, 'b') + "\r\n\r\n", 50);
    EXPECT_EQ(o.failure.find('\x01'), std::string::npos);
    EXPECT_LT(o.failure.size(), 300u);
    // The status shows once the status line is read, good or not.
    EXPECT_EQ(Judge("HTTP/1.0 503 Busy\r\n\r\n", 5).status, 503u);
    EXPECT_EQ(Judge("junk\r\n\r\n", 5).status, 0u);
}

// A reply is whole, and judged, as soon as its Content-Length bytes are in (or its header, for a
// status that has no body): the server need not close the connection.
TEST(QNetResponse, WholeAtItsLengthWithoutTheClose) {
    const struct {
        const char* name;
        std::vector<std::string> events;
        dword capacity;
        std::string failure; // empty: good
        std::string body;
    } cases[] = {
        {"body in one event", {"HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nabc"}, 1024, "", "abc"},
        {"body in pieces", {"HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\n", "a", "bc"}, 1024, "", "abc"},
        {"empty body", {"HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n"}, 1024, "", ""},
        // Bytes that come with the end of the body are seen; later ones are no part of the reply.
        {"more in the same event",
         {"HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nhello"},
         1024,
         "the server sent more than the 3 body bytes its Content-Length announced",
         ""},
        {"more in a later event", {"HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nabc", "lo"}, 1024, "", "abc"},
        {"no content", {"HTTP/1.0 204 No Content\r\n\r\n"}, 1024, "", ""},
        {"informational",
         {"HTTP/1.0 101 Switching\r\n\r\n"},
         1024,
         "the server answered with status 101",
         ""},
        {"not modified",
         {"HTTP/1.0 304 Not Modified\r\nContent-Length: 99\r\n\r\n"},
         1024,
         "the server answered with status 304 (not modified), though qnet's request was not conditional",
         ""},
        {"error with a length",
         {"HTTP/1.0 404 Not Found\r\nContent-Length: 4\r\n\r\ngone"},
         1024,
         "the server answered with status 404",
         ""},
        // The limit is the body's: the header comes on top.
        {"body at the limit",
         {"HTTP/1.0 200 OK\r\nContent-Length: 1024\r\n\r\n" + std::string(1024, 'b')},
         1024,
         "",
         std::string(1024, 'b')},
        {"no length, past the limit",
         {"HTTP/1.0 200 OK\r\n\r\n" + std::string(1025, 'b')},
         1024,
         "the response is larger than the 1024 bytes qnet takes",
         ""},
    };
    for (const auto& c : cases) {
        qnet::Response r(c.capacity);
        for (const std::string& e : c.events)
            r.Data(reinterpret_cast<const byte*>(e.data()), dword(e.size()));
        ASSERT_TRUE(r.Judged()) << c.name;
        EXPECT_EQ(r.Failure(), c.failure) << c.name;
        if (!r.Good()) continue;
        std::string body(r.BodyLength(), '\0');
        EXPECT_TRUE(r.CopyBody(reinterpret_cast<byte*>(&body[0]), dword(body.size())));
        EXPECT_EQ(body, c.body) << c.name;
    }
    // Without a length only the close ends the body.
    qnet::Response open(1024);
    const std::string reply = "HTTP/1.0 200 OK\r\n\r\nabc";
    open.Data(reinterpret_cast<const byte*>(reply.data()), dword(reply.size()));
    EXPECT_FALSE(open.Judged());
}

// The time rule: 30 seconds of silence, or more than a minute plus a second per KB received.
// Arrivals of the given size every period up to the check.
TEST(QNetDeadline, SilenceAndFloorRate) {
    using D = qnet::Deadline;
    const struct {
        const char* name;
        uint64_t period, bytes, at;
        D::Verdict verdict;
    } cases[] = {
        {"nothing for 30 s", 0, 0, 30000, D::GOING},
        {"nothing for 30.001 s", 0, 0, 30001, D::SILENT},
        {"25 s gaps, under a minute", 25000, 1, 60001, D::GOING}, // 2 bytes add 1 ms
        {"25 s gaps, past a minute", 25000, 1, 60002, D::SLOW},
        {"25 s gaps, never 30 s silent", 25000, 1, 80001, D::SLOW},
        {"a steady 1 KB a second", 1000, 1024, 3600999, D::GOING},
        // 1000 bytes a second: 976.5625 ms of allowance per second, cut after 2560 s.
        {"1000 bytes a second, 2559 s", 1000, 1000, 2559000, D::GOING},
        {"1000 bytes a second, 2561 s", 1000, 1000, 2561000, D::SLOW},
        {"fast, then silent", 1000000, 1 << 20, 1030000, D::GOING},
        {"fast, then silent too long", 1000000, 1 << 20, 1030001, D::SILENT},
    };
    for (const auto& c : cases) {
        D d(5000); // the start is any time at all
        for (uint64_t t = c.period; c.period && t <= c.at; t += c.period)
            d.Arrived(5000 + t, c.bytes);
        EXPECT_EQ(d.Check(5000 + c.at), c.verdict) << c.name;
    }
    D drip(0);
    drip.Arrived(25000, 1);
    drip.Arrived(50000, 1);
    EXPECT_EQ(
        drip.SlowReason(60002),
        "the reply came too slowly: 2 bytes in 60 seconds, where qnet allows a minute plus a second for "
        "every KB");
}

TEST(QNetResponse, UrlProblems) {
    const std::string longHost = "http://" + std::string(100000, 'h') + "/";
    const struct {
        std::string url, problem;
    } cases[] = {
        {"http://127.0.0.1:8080/file", ""},
        {"127.0.0.1/file?a=b", ""},
        {"HTTP://example.test:1/", ""},
        {"http://example.test:65535/", ""},
        {"http://example.test:/", "the port must be a number from 1 to 65535"},
        {"", "the URL is empty"},
        {"http://a b/", "the URL holds a space, a line break or another control character"},
        {"http://host/\r\nX-Injected: 1", "the URL holds a space, a line break or another control character"},
        {"http://host/\n", "the URL holds a space, a line break or another control character"},
        {"https://example.test/", "only http:// URLs can be fetched"},
        {"ftp://example.test/", "only http:// URLs can be fetched"},
        {"http:///path", "the URL names no host"},
        {"http://:80/", "the URL names no host"},
        {"http://example.test:0/", "the port must be a number from 1 to 65535"},
        {"http://example.test:65536/", "the port must be a number from 1 to 65535"},
        {"http://example.test:99999/", "the port must be a number from 1 to 65535"},
        {"http://example.test:123456/", "the port must be a number from 1 to 65535"},
        {"http://example.test:-1/", "the port must be a number from 1 to 65535"},
        {"http://example.test:8x/", "the port must be a number from 1 to 65535"},
        {"http://" + std::string(256, 'h') + "/", "the host name is longer than 255 characters"},
        {longHost, "the URL's address is longer than 767 characters"},
        {"http://user@example.test/", "the URL gives a user name before the host, which qnet does not send"},
        {"http://user:secret@example.test:80/",
         "the URL gives a user name before the host, which qnet does not send"},
        {"http://example.test/a@b?c=d@e", ""},
        {"http://[::1]:8080/", "the host is an IPv6 address, and qnet connects over IPv4 only"},
        {"http://[fe80::1]/", "the host is an IPv6 address, and qnet connects over IPv4 only"},
        {"http://::1/", "the host is an IPv6 address, and qnet connects over IPv4 only"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qnet::UrlProblem(c.url.c_str()), c.problem) << c.url.substr(0, 60);
}

} // namespace
