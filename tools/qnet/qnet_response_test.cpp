// qnet's judging of URLs and responses: every way a reply can be wrong gets its own sentence, and
// a good reply's body is exactly what its Content-Length announces.
#include "qnet_response.h"

#include <gtest/gtest.h>

#include <string>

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
        {"long body", "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nhello", false,
         "the server sent more than the 3 body bytes its Content-Length announced", ""},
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
         "the server sent its body with a transfer coding (chunked), which an HTTP/1.0 request does not "
         "accept",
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
    };
    for (const auto& c : cases)
        EXPECT_EQ(qnet::UrlProblem(c.url.c_str()), c.problem) << c.url.substr(0, 60);
}

} // namespace
