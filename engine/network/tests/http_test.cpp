// The HTTP client: URL splitting, coders, the MIME table, request texts as they reach a server,
// refused requests and response parsing.
#include "files_support.h"
#include "net_support.h"
#include "qconnect.h"
#include "qhttp_request.h"
#include "qhttp_stack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace nettest;

namespace {

struct Param {
    std::string name, value;
    bool operator==(const Param& o) const { return name == o.name && value == o.value; }
};

std::vector<Param> paramsOf(const QHTTPRequest& r) {
    std::vector<Param> out;
    for (dword i = 0; i < r.count; ++i)
        out.push_back({r.names[i], std::string(reinterpret_cast<char*>(r.values[i]), r.valueLengths[i])});
    return out;
}

TEST(HttpUrl, Split) {
    struct Case {
        std::string url;
        const char* host;
        dword port;
        const char* path;
        std::vector<Param> params;
    } cases[] = {
        {"http://h:8080/a/b?x=1&y=two%20words", "h", 8080, "/a/b", {{"x", "1"}, {"y", "two words"}}},
        {"http://h", "h", 80, "/", {}},
        {"HtTp://h/p", "h", 80, "/p", {}},
        {"h:8a0/x", "h", 80, "/x", {}},
        {"h:0", "h", 80, "/", {}},
        {"/abs/path", "/abs/path", 80, "/", {}},
        {"http:/", "http", 80, "/", {}},
        {"a?b?c=1", "a?b", 80, "/", {{"c", "1"}}},
        {"h/?a%20b=c%20d+e", "h", 80, "/", {{"a%20b", "c d e"}}},
        {"h/?a&b=1", "h", 80, "/", {{"a&b", "1"}}},
        {"h/?x=1&", "h", 80, "/", {{"x", "1"}}},
        {"h/?x", "h", 80, "/", {{"x", ""}}},
        {"h/?x=a=b&=z", "h", 80, "/", {{"x", "a=b"}}}, // a name is needed at the end
        {"h/?x=%zz%4", "h", 80, "/", {{"x", "%zz%4"}}},
        {"http://" + std::string(300, 'h') + "/" + std::string(459, 'p'), nullptr, 80, nullptr, {}}, // 767
        {"http://" + std::string(300, 'h') + "/" + std::string(460, 'p'), "", 80, "", {}}, // 768: defaults
        {"http://h/" + std::string(600, 'p') + "?x=1", "", 80, "", {}}, // the path does not fit
        {"http://" + std::string(600, 'h') + "/", "", 80, "", {}},      // nor the host
    };
    for (const Case& c : cases) {
        QHTTPRequest r(c.url.c_str());
        // Null: the long host and path of the 767-character case.
        EXPECT_EQ(std::string(r.host), c.host ? c.host : std::string(300, 'h')) << c.url;
        EXPECT_EQ(r.port, c.port) << c.url;
        EXPECT_EQ(std::string(r.path), c.path ? c.path : "/" + std::string(459, 'p')) << c.url;
        EXPECT_EQ(paramsOf(r), c.params) << c.url;
    }
}

TEST(HttpCoders, FormEncoding) {
    struct Case {
        const char* plain;
        const char* encoded;
    } cases[] = {
        {"a b", "a+b"},
        {"-_.!~*'()", "-_.!~*'()"},
        {"%", "%25"},
        {"\xE9\xFF", "%E9%FF"},
        {"/?&=+", "%2F%3F%26%3D%2B"},
        {"Az09", "Az09"},
        {"", ""},
        {"\n", "%0A"},
    };
    for (const Case& c : cases) {
        char out[64];
        ClassQConnect::UrlEncode(out, c.plain);
        EXPECT_STREQ(out, c.encoded) << c.plain;
        ClassQConnect::UrlDecode(out, c.encoded);
        EXPECT_STREQ(out, c.plain) << c.encoded;
    }
    struct Decode {
        const char* in;
        const char* out;
    } decodes[] = {
        {"%41%4a%4A", "AJJ"}, {"%", "%"},     {"%4", "%4"},       {"%zz", "%zz"},
        {"%%41", "%A"},       {"a%2", "a%2"}, {"\xE9+", "\xE9 "},
    };
    for (const Decode& d : decodes) {
        char out[64];
        ClassQConnect::UrlDecode(out, d.in);
        EXPECT_STREQ(out, d.out) << d.in;
    }
}

TEST(HttpCoders, Base64) {
    const char* vectors[][2] = {{"", ""},
                                {"f", "Zg=="},
                                {"fo", "Zm8="},
                                {"foo", "Zm9v"},
                                {"foob", "Zm9vYg=="},
                                {"fooba", "Zm9vYmE="},
                                {"foobar", "Zm9vYmFy"}};
    for (auto& v : vectors) {
        char out[32];
        ClassQConnect::Base64Encode(out, v[0]);
        EXPECT_STREQ(out, v[1]);
        byte back[32];
        EXPECT_EQ(ClassQConnect::Base64Decode(back, v[1]), std::strlen(v[0]));
        EXPECT_STREQ(reinterpret_cast<char*>(back), v[0]);
    }
    struct Decode {
        const char* in;
        const char* out;
    } decodes[] = {{"Zm9v!Zm9v", "foo"}, {"Zg", "f"}, {"Zm8", "fo"}, {"Z", ""}, {"Zm9vYmFy=Zm9v", "foobar"}};
    for (const Decode& d : decodes) {
        byte out[32];
        ClassQConnect::Base64Decode(out, d.in);
        EXPECT_STREQ(reinterpret_cast<char*>(out), d.out) << d.in;
    }
    byte all[256];
    for (int i = 0; i < 256; ++i)
        all[i] = byte(i);
    char text[400];
    ClassQConnect::Base64Encode(text, all, 256);
    byte back[260];
    ASSERT_EQ(ClassQConnect::Base64Decode(back, text), 256u);
    EXPECT_EQ(std::memcmp(back, all, 256), 0);
}

TEST(HttpCoders, Boundary) {
    char b[41];
    ClassQConnect::GenerateBoundary(b, 40);
    ASSERT_EQ(std::strlen(b), 40u);
    EXPECT_EQ(std::string(b, 20), std::string(20, '-'));
    EXPECT_NE(std::strchr("0123456789ABCDEF", b[39]), nullptr);
}

TEST(HttpMime, Table) {
    const char* rows[][2] = {
        {".avi", "video/x-msvideo"},
        {".c", "text/plain"},
        {".cc", "text/plain"},
        {".cpp", "text/plain"},
        {".css", "text/css"},
        {".doc", "application/msword"},
        {".gif", "image/gif"},
        {".gz", "application/x-gzip"},
        {".h", "text/plain"},
        {".htm", "text/html"},
        {".html", "text/html"},
        {".jpe", "image/jpeg"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".js", "application/x-javascript"},
        {".mid", "audio/midi"},
        {".midi", "audio/midi"},
        {".mov", "video/quicktime"},
        {".mp2", "audio/mpeg"},
        {".mp3", "audio/mpeg"},
        {".mpe", "video/mpeg"},
        {".mpeg", "video/mpeg"},
        {".mpg", "video/mpeg"},
        {".mpga", "audio/mpeg"},
        {".png", "image/png"},
        {".rtf", "text/rtf"},
        {".rtx", "text/richtext"},
        {".tif", "image/tiff"},
        {".tiff", "image/tiff"},
        {".txt", "text/plain"},
        {".vrml", "model/vrml"},
        {".wav", "audio/x-wav"},
        {".wrl", "model/vrml"},
        {".xbm", "image/x-xbitmap"},
        {".xml", "text/xml"},
        {".zip", "application/zip"},
        {"photo.JPG", "application/octet-stream"},
        {"photo.jpg", "image/jpeg"},
        {"archive.tar.gz", "application/x-gzip"},
        {"c", "application/octet-stream"},
        {"", "application/octet-stream"},
        {"readme", "application/octet-stream"},
    };
    for (auto& r : rows) {
        char type[QHTTP_MIME_TYPE];
        QHTTPRequest::GetMimeType(type, (std::string("name") + r[0]).c_str());
        if (r[0][0] == '.') {
            EXPECT_STREQ(type, r[1]) << r[0];
        }
        QHTTPRequest::GetMimeType(type, r[0]);
        EXPECT_STREQ(type, r[1]) << r[0];
    }
    char type[QHTTP_MIME_TYPE];
    QHTTPRequest::GetMimeType(type, static_cast<const char*>(nullptr));
    EXPECT_STREQ(type, "application/octet-stream");
    std::u16string wide = std::u16string(300, u'x') + u".png";
    QHTTPRequest::GetMimeType(type, reinterpret_cast<const wchar16*>(wide.c_str()));
    EXPECT_STREQ(type, "image/png");
}

TEST(HttpRequest, ListGrowsInBlocksAndParts) {
    QHTTPRequest r;
    EXPECT_STREQ(r.userAgent, "Qarn/2.86");
    EXPECT_EQ(r.port, 80u);
    for (int i = 0; i < 70; ++i)
        ASSERT_TRUE(r.AddParam(("n" + std::to_string(i)).c_str(), i - 5));
    ASSERT_EQ(r.count, 70u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r.values[0]), r.valueLengths[0]), "-5");
    EXPECT_STREQ(r.names[69], "n69");
    ASSERT_TRUE(r.AddData("f", "abc", 3, nullptr, nullptr));
    EXPECT_STREQ(r.fileNames[70], "file71");
    EXPECT_STREQ(r.contentTypes[70], "application/octet-stream");
    ASSERT_TRUE(r.AddData("g", "abc", 3, "x.gif", nullptr));
    EXPECT_STREQ(r.contentTypes[71], "image/gif");
    EXPECT_EQ(r.contentTypes[0], nullptr);
}

// ---- Request texts as a server receives them ---------------------------------------------------

struct Served {
    std::string text;
    bool connected = false;
};

// Sends through a connection to a listener of the test and reads what arrives.
template <typename Send> Served serve(Send send) {
    uint16_t port = 0;
    int listener = listenLoopback(port);
    Recorder app;
    ClassQConnect c;
    c.Init(1, &app);
    send(c, port);
    c.Disconnect(0); // the server reads to the end
    Served s;
    int peer = acceptWithin(listener, 100);
    if (peer >= 0) {
        s.connected = true;
        s.text = readBytes(peer, 1 << 20, 500);
        close(peer);
    }
    close(listener);
    return s;
}

void prepare(QHTTPRequest& r, uint16_t port) {
    std::strcpy(r.host, "127.0.0.1");
    std::strcpy(r.path, "/p");
    r.port = port;
}

TEST(HttpRequest, GetAndFormTexts) {
    Served get = serve([](ClassQConnect& c, uint16_t port) {
        QHTTPRequest r;
        prepare(r, port);
        r.AddParam("a", 1);
        r.AddParam("b", "x y");
        c.SendHTTPGet(&r);
    });
    EXPECT_EQ(get.text,
              "GET /p?a=1&b=x+y HTTP/1.0\r\nHost: 127.0.0.1\r\nAccept: */*\r\nUser-Agent: Qarn/2.86\r\n\r\n");

    Served full = serve([](ClassQConnect& c, uint16_t port) {
        QHTTPRequest r;
        prepare(r, port);
        std::strcpy(r.userName, "u");
        std::strcpy(r.password, "p");
        std::strcpy(r.referer, "http://r/");
        r.gzip = true;
        r.connectionMode = QHTTP_CONNECTION_CLOSE;
        r.AddParam("a", "1");
        r.AddData("f", "zz", 2, "f.txt", nullptr); // a file part last leaves the "&"
        c.SendHTTPGet(&r);
    });
    EXPECT_EQ(full.text, "GET /p?a=1& HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\nAccept: */*\r\n"
                         "User-Agent: Qarn/2.86\r\nReferer: http://r/\r\nAuthorization: Basic dTpw\r\n"
                         "Accept-Encoding: gzip\r\n\r\n");

    Served empty = serve([](ClassQConnect& c, uint16_t port) {
        QHTTPRequest r;
        prepare(r, port);
        r.connectionMode = QHTTP_CONNECTION_KEEPALIVE;
        c.SendHTTPPost(&r);
    });
    EXPECT_EQ(empty.text,
              "POST /p HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
              "Content-Length: 0\r\nConnection: Keep-Alive\r\nAccept: */*\r\nUser-Agent: Qarn/2.86\r\n\r\n");

    Served form = serve([](ClassQConnect& c, uint16_t port) {
        QHTTPRequest r;
        prepare(r, port);
        r.AddParam("k", "v&w=\xC3\xA9");
        r.AddParam("n", 42);
        c.SendHTTPPost(&r);
    });
    EXPECT_EQ(form.text,
              "POST /p HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
              "Content-Length: 21\r\nAccept: */*\r\nUser-Agent: Qarn/2.86\r\n\r\nk=v%26w%3D%C3%A9&n=42");

    Served url = serve([](ClassQConnect& c, uint16_t port) {
        c.SendHTTPGet(("http://127.0.0.1:" + std::to_string(port) + "/q/r?s=t%2Bu").c_str(), false);
    });
    EXPECT_EQ(url.text,
              "GET /q/r?s=t%2Bu HTTP/1.0\r\nHost: 127.0.0.1\r\nAccept: */*\r\nUser-Agent: Qarn/2.86\r\n\r\n");
}

TEST(HttpRequest, MultipartText) {
    bool result = false;
    Served one = serve([&](ClassQConnect& c, uint16_t port) {
        QHTTPRequest r;
        prepare(r, port);
        r.AddParam("n", "v");
        result = c.SendHTTPPostMultipart(&r);
    });
    EXPECT_TRUE(result);
    const std::string& t = one.text;
    const std::string marker = "boundary=";
    size_t at = t.find(marker);
    ASSERT_NE(at, std::string::npos);
    const std::string b = t.substr(at + marker.size(), 40);
    EXPECT_EQ(b.substr(0, 20), std::string(20, '-'));
    const std::string body =
        "--" + b + "\r\nContent-Disposition: form-data; name=\"n\"\r\n\r\nv\r\n--" + b + "--\r\n";
    ASSERT_EQ(body.size(), 137u);
    EXPECT_EQ(t, "POST /p HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=" + b +
                     "\r\nContent-Length: 137\r\nAccept: */*\r\nUser-Agent: Qarn/2.86\r\n\r\n" + body);

    std::string binary("\0\x01\xFF", 3);
    Served file = serve([&](ClassQConnect& c, uint16_t port) {
        QHTTPRequest r;
        prepare(r, port);
        r.AddData("up", binary.data(), 3, nullptr, nullptr);
        r.AddData("img", "P", 1, "a.png", nullptr);
        result = c.SendHTTPPostMultipart(&r);
    });
    EXPECT_TRUE(result);
    at = file.text.find("\r\n\r\n");
    ASSERT_NE(at, std::string::npos);
    const std::string fileBody = file.text.substr(at + 4);
    const std::string fb = file.text.substr(file.text.find(marker) + marker.size(), 40);
    EXPECT_EQ(fileBody, "--" + fb +
                            "\r\nContent-Disposition: form-data; name=\"up\"; filename=\"file1\"\r\n"
                            "Content-Type: application/octet-stream\r\n\r\n" +
                            binary + "\r\n--" + fb +
                            "\r\nContent-Disposition: form-data; name=\"img\"; filename=\"a.png\"\r\n"
                            "Content-Type: image/png\r\n\r\nP\r\n--" +
                            fb + "--\r\n");
    EXPECT_NE(file.text.find("Content-Length: " + std::to_string(fileBody.size()) + "\r\n"),
              std::string::npos);
}

TEST(HttpRequest, AddFileSendsTheBaseName) {
    qarn_files_test::TempDir folder;
    const std::string path = folder.At("secret.txt");
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs("hello", f);
    std::fclose(f);
    QHTTPRequest r;
    ASSERT_TRUE(r.AddFile("doc", path.c_str(), nullptr));
    EXPECT_STREQ(r.fileNames[0], "secret.txt");
    EXPECT_STREQ(r.contentTypes[0], "text/plain");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r.values[0]), r.valueLengths[0]), "hello");
    EXPECT_FALSE(r.AddFile("doc", folder.At("missing").c_str(), nullptr));
}

TEST(HttpRequest, InjectionIsRefusedWithoutConnecting) {
    struct Case {
        const char* what;
        std::function<void(QHTTPRequest&)> spoil;
        int kind; // 0 GET, 1 form POST, 2 multipart
    } cases[] = {
        {"agent CR LF", [](QHTTPRequest& r) { std::strcpy(r.userAgent, "a\r\nX-Evil: 1"); }, 0},
        {"referer LF", [](QHTTPRequest& r) { std::strcpy(r.referer, "r\nX"); }, 1},
        {"host blank", [](QHTTPRequest& r) { std::strcpy(r.host, "127.0.0.1 x"); }, 0},
        {"path blank", [](QHTTPRequest& r) { std::strcpy(r.path, "/a b"); }, 0},
        {"path DEL", [](QHTTPRequest& r) { std::strcpy(r.path, "/a\x7F"); }, 2},
        {"path CR", [](QHTTPRequest& r) { std::strcpy(r.path, "/a\r\n"); }, 1},
        {"name blank", [](QHTTPRequest& r) { r.AddParam("a b", "1"); }, 0},
        {"name control", [](QHTTPRequest& r) { r.AddParam("a\x01", "1"); }, 1},
        {"multipart name quote", [](QHTTPRequest& r) { r.AddParam("a\"b", "1"); }, 2},
        {"multipart file quote", [](QHTTPRequest& r) { r.AddData("a", "1", 1, "f\".txt", nullptr); }, 2},
        {"multipart type CR LF", [](QHTTPRequest& r) { r.AddData("a", "1", 1, "f", "text/x\r\nX: 1"); }, 2},
    };
    for (const Case& c : cases) {
        bool result = true;
        Served s = serve([&](ClassQConnect& conn, uint16_t port) {
            QHTTPRequest r;
            prepare(r, port);
            c.spoil(r);
            if (c.kind == 0) conn.SendHTTPGet(&r);
            if (c.kind == 1) conn.SendHTTPPost(&r);
            if (c.kind == 2) result = conn.SendHTTPPostMultipart(&r);
        });
        EXPECT_FALSE(s.connected) << c.what;
        if (c.kind == 2) {
            EXPECT_FALSE(result) << c.what;
        }
    }
}

TEST(HttpRequest, PendingRequestLifetime) {
    // Event 255 carries the request before it goes out; a callback that cleans up then leaves
    // nothing to send and nothing leaked.
    uint16_t port = 0;
    int listener = listenLoopback(port);
    Recorder app;
    ClassQConnect c;
    c.Init(1, &app);
    app.hook = [&](const Event& e) {
        if (e.type == 255) c.Cleanup();
    };
    QHTTPRequest r;
    prepare(r, port);
    c.SendHTTPGet(&r);
    ASSERT_EQ(app.events.size(), 2u);
    EXPECT_EQ(app.events[0].type, 0u);
    EXPECT_EQ(app.events[1].type, 255u);
    EXPECT_EQ(app.events[1].data.substr(0, 7), "GET /p ");
    EXPECT_EQ(c.pending, nullptr);
    int peer = acceptWithin(listener);
    EXPECT_EQ(readToClose(peer, 1000), "");
    close(peer);

    // A failed attempt frees the request.
    ClassQConnect d;
    Recorder app2;
    d.Init(1, &app2);
    QHTTPRequest r2;
    const RefusingPort nobody;
    prepare(r2, nobody.port());
    d.SendHTTPGet(&r2);
    EXPECT_EQ(d.pending, nullptr);
    EXPECT_TRUE(app2.events.empty());
    close(listener);
}

TEST(HttpRequest, OversizedHeaderFromAPeerIsRefused) {
    uint16_t port = 0;
    int listener = listenLoopback(port);
    Recorder app;
    QHTTPStack stack;
    ASSERT_TRUE(stack.Alloc(4096));
    int refused = 0;
    app.hook = [&](const Event& e) {
        if (e.type == 4 && !stack.Push(e.data.data(), dword(e.data.size()))) ++refused;
    };
    ClassQConnect c;
    c.Init(1, &app);
    QHTTPRequest r;
    prepare(r, port);
    c.SendHTTPGet(&r);
    int peer = acceptWithin(listener);
    ASSERT_GE(peer, 0);
    readBytes(peer, 1 << 20, 100);
    sendAll(peer, "HTTP/1.0 200 OK\r\nX-Filler: " + std::string(10000, 'f') + "\r\n\r\nbody");
    close(peer);
    ASSERT_TRUE(pollUntil({&c}, [&] { return !app.of(3).empty(); }));
    EXPECT_GT(refused, 0);
    QHTTPRESPONSE_INFO info;
    EXPECT_FALSE(stack.GetResponseInfo(&info));
    close(listener);
}

// ---- Responses -----------------------------------------------------------------------------------

TEST(HttpStack, HeaderInPiecesAndFields) {
    const std::string header = "HTTP/1.0 200 OK\r\nServer: tiny/1\r\ncontent-TYPE: text/html\r\n"
                               "Content-Location: /elsewhere\r\nContent-Length: 5\r\nDate: today\r\n"
                               "Location: http://example.invalid/" +
                               std::string(40, 'l') + "\r\n\r\n";
    QHTTPStack s;
    ASSERT_TRUE(s.Alloc(4096));
    const size_t split = header.size() - 2; // between the two CR LF pairs
    ASSERT_TRUE(s.Push(header.data(), dword(split)));
    QHTTPRESPONSE_INFO info;
    EXPECT_FALSE(s.GetResponseInfo(&info));
    EXPECT_EQ(s.BodySize(), 0u);
    dword n = 0;
    char body[16];
    EXPECT_FALSE(s.GetBody(body, &n, sizeof body));
    ASSERT_TRUE(s.Push(header.data() + split, 2));
    ASSERT_TRUE(s.Push("hello", 5));
    ASSERT_TRUE(s.GetResponseInfo(&info));
    EXPECT_EQ(info.statusCode, 200);
    EXPECT_EQ(info.contentLength, 5u);
    EXPECT_STREQ(info.server, "tiny/1");
    EXPECT_STREQ(info.contentType, "text/html");
    EXPECT_STREQ(info.date, "today");
    EXPECT_EQ(std::string(info.location), "http://example.invalid/" + std::string(40, 'l'));
    EXPECT_EQ(s.BodySize(), 5u);
    ASSERT_TRUE(s.GetBody(body, &n, sizeof body));
    EXPECT_EQ(std::string(body, n), "hello");
    ASSERT_TRUE(s.GetBody(body, &n, 3));
    EXPECT_EQ(std::string(body, n), "hel");
    char raw[8192];
    ASSERT_TRUE(s.GetResponseInfo(raw, sizeof raw));
    EXPECT_EQ(std::string(raw), header.substr(0, header.size() - 2));
    ASSERT_TRUE(s.GetResponseInfo(raw, 9));
    EXPECT_STREQ(raw, "HTTP/1.0");

    // A second response without those fields reports them empty.
    s.Clear();
    ASSERT_TRUE(s.Push("HTTP/1.0 404 Gone\r\n\r\n", 21));
    ASSERT_TRUE(s.GetResponseInfo(&info));
    EXPECT_EQ(info.statusCode, 404);
    EXPECT_STREQ(info.contentType, "");
    EXPECT_STREQ(info.location, "");
    EXPECT_EQ(s.BodySize(), 0u);
}

TEST(HttpStack, HeaderEndsAndOddFields) {
    struct Case {
        std::string response;
        int headerLength; // 0: never complete; -1: through the first blank line
        word status;
        dword contentLength;
        const char* encoding;
        bool gzip;
        const char* location;
    } cases[] = {
        {"HTTP/1.0 200 OK\rA\rBbody", 19, 200, 0, "", false, ""},
        {"HTTP/1.0 200 OK\r\n\r", 0, 0, 0, "", false, ""},
        {"HTTP/1.0 200 OK\n\n\r\n\r\n", 21, 200, 0, "", false, ""},
        {"HTTP/1.1 99999999 X\r\nContent-Length: 99999999999\r\n\r\n", -1, 65535, 0xFFFFFFFFu, "", false, ""},
        {"HTTP/1.0 2x0\r\nContent-Length: 12ab\r\n\r\n", -1, 2, 12, "", false, ""},
        {"HTTP/1.0 abc\r\n\r\n", -1, 0, 0, "", false, ""},
        {"HTTP/1.0 200\r\nContent-Encoding: gzip\r\n\r\n", -1, 200, 0, "gzip", true, ""},
        {"HTTP/1.0 200\r\nContent-Encoding: x-gzip\r\n\r\n", -1, 200, 0, "x-gzip", true, ""},
        {"HTTP/1.0 200\r\nContent-Encoding: GZIP\r\n\r\n", -1, 200, 0, "GZIP", false, ""},
        {"HTTP/1.0 200\r\nContent-Encoding: gzip, br and more text\r\n\r\n", -1, 200, 0, "gzip, br and mo",
         false, ""},
        // Field names only count at a line's start, and never past the header.
        {"HTTP/1.0 301\r\nX-Location: no\r\n\r\nLocation: body\r\n", -1, 301, 0, "", false, ""},
        {"HTTP/1.0 301\r\nLocation: yes\r\n\r\n", -1, 301, 0, "", false, "yes"},
        {"HTTP/1.0 301\r\nLocation:\r\n\r\n", -1, 301, 0, "", false, ""},
    };
    for (const Case& c : cases) {
        QHTTPStack s;
        ASSERT_TRUE(s.Alloc(1024));
        ASSERT_TRUE(s.Push(c.response.data(), dword(c.response.size())));
        QHTTPRESPONSE_INFO info;
        if (!c.headerLength) {
            EXPECT_FALSE(s.GetResponseInfo(&info)) << c.response;
            continue;
        }
        ASSERT_TRUE(s.GetResponseInfo(&info)) << c.response;
        const size_t header = c.headerLength > 0 ? size_t(c.headerLength) : c.response.find("\r\n\r\n") + 4;
        EXPECT_EQ(s.BodySize(), c.response.size() - header) << c.response;
        EXPECT_EQ(info.statusCode, c.status) << c.response;
        EXPECT_EQ(info.contentLength, c.contentLength) << c.response;
        EXPECT_STREQ(info.contentEncoding, c.encoding) << c.response;
        EXPECT_EQ(s.IsGzip(), c.gzip) << c.response;
        EXPECT_STREQ(info.location, c.location) << c.response;
    }
}

TEST(HttpStack, RefusesWhatDoesNotFit) {
    QHTTPStack s;
    EXPECT_FALSE(s.Push("x", 1));
    ASSERT_TRUE(s.Alloc(64));
    const std::string big(65, 'h');
    EXPECT_FALSE(s.Push(big.data(), dword(big.size())));
    ASSERT_TRUE(s.Push(big.data(), 64));
    EXPECT_FALSE(s.Push("x", 1));
    QHTTPRESPONSE_INFO info;
    EXPECT_FALSE(s.GetResponseInfo(&info));
}

} // namespace
