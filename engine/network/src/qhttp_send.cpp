// The request texts of the HTTP client and their sending through the connection's pending
// request.
#include "qconnect.h"
#include "qhttp_request.h"
#include "qmemory.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A growing text in a ClassQMemory block; any failure (memory, or a size past 2 GB) sticks.
class RequestText {
  public:
    ~RequestText() { ClassQMemory::DeAlloc(data); }
    void Add(const void* bytes, uint64_t n) {
        if (failed || n == 0) return;
        if (length + n > LIMIT) {
            failed = true;
            return;
        }
        if (length + n > capacity) {
            uint64_t grown = capacity ? capacity * 2 : 8192;
            while (grown < length + n)
                grown *= 2;
            if (grown > LIMIT) grown = LIMIT;
            byte* block = static_cast<byte*>(ClassQMemory::Alloc(dword(grown)));
            if (!block) {
                failed = true;
                return;
            }
            if (length) std::memcpy(block, data, size_t(length));
            ClassQMemory::DeAlloc(data);
            data = block;
            capacity = grown;
        }
        std::memcpy(data + length, bytes, size_t(n));
        length += n;
    }
    void Add(const char* text) { Add(text, std::strlen(text)); }
    void Add(const RequestText& other) {
        if (other.failed) failed = true;
        Add(other.data, other.length);
    }
    void AddNumber(uint64_t n) {
        char text[24];
        std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(n));
        Add(text);
    }
    void AddEncoded(const byte* bytes, dword n) {
        for (dword i = 0; i < n && !failed; i += 1024) {
            char piece[3 * 1024 + 1];
            const dword take = n - i < 1024 ? n - i : 1024;
            Add(piece, ClassQConnect::UrlEncode(piece, bytes + i, take));
        }
    }
    // Hands the block over, terminated; null after a failure.
    byte* Take(dword* n) {
        const byte zero = 0;
        Add(&zero, 1);
        if (failed) return nullptr;
        byte* block = data;
        *n = dword(length - 1);
        data = nullptr;
        length = capacity = 0;
        return block;
    }
    uint64_t Length() const { return length; }
    bool Failed() const { return failed; }

  private:
    static constexpr uint64_t LIMIT = 0x7FFFFFF0u;
    byte* data = nullptr;
    uint64_t length = 0;
    uint64_t capacity = 0;
    bool failed = false;
};

// A header value written as text may not end its line.
bool safeHeaderText(const char* text) {
    return !std::strpbrk(text, "\r\n");
}

// Host, path and parameter names go into the request line unencoded: no blanks, no controls.
bool safeToken(const char* text) {
    for (const byte* p = reinterpret_cast<const byte*>(text); *p; ++p)
        if (*p < 0x21 || *p == 0x7F) return false;
    return true;
}

// Multipart names and file names stand between double quotes in a header line.
bool safeQuoted(const char* text) {
    return !std::strpbrk(text, "\"\r\n");
}

bool fieldsSafe(const QHTTPRequest& r) {
    return r.host[0] && safeToken(r.host) && safeToken(r.path) && safeHeaderText(r.userAgent) &&
           safeHeaderText(r.referer);
}

bool namesSafe(const QHTTPRequest& r, bool multipart) {
    for (dword i = 0; i < r.count; ++i) {
        const char* name = r.names[i] ? r.names[i] : "";
        if (multipart) {
            if (!safeQuoted(name)) return false;
            if (r.contentTypes[i] &&
                (!safeQuoted(r.fileNames[i] ? r.fileNames[i] : "") || !safeHeaderText(r.contentTypes[i])))
                return false;
        } else if (!r.contentTypes[i] && !safeToken(name)) {
            return false;
        }
    }
    return true;
}

// The header lines every request ends with, and the blank line.
void addTail(RequestText& t, const QHTTPRequest& r) {
    if (r.connectionMode == QHTTP_CONNECTION_CLOSE) t.Add("\r\nConnection: close");
    if (r.connectionMode == QHTTP_CONNECTION_KEEPALIVE) t.Add("\r\nConnection: Keep-Alive");
    t.Add("\r\nAccept: */*\r\nUser-Agent: ");
    t.Add(r.userAgent);
    if (r.referer[0]) {
        t.Add("\r\nReferer: ");
        t.Add(r.referer);
    }
    if (r.userName[0]) {
        char credentials[2 * QHTTP_FIELD + 2];
        std::snprintf(credentials, sizeof credentials, "%s:%s", r.userName, r.password);
        char encoded[4 * ((sizeof credentials + 2) / 3) + 1];
        ClassQConnect::Base64Encode(encoded, credentials);
        t.Add("\r\nAuthorization: Basic ");
        t.Add(encoded);
    }
    if (r.gzip) t.Add("\r\nAccept-Encoding: gzip");
    t.Add("\r\n\r\n");
}

// The text parameters as name=value pairs, "&" after every entry but the list's last.
void addQuery(RequestText& t, const QHTTPRequest& r) {
    for (dword i = 0; i < r.count; ++i) {
        if (r.contentTypes[i]) continue;
        t.Add(r.names[i] ? r.names[i] : "");
        t.Add("=");
        t.AddEncoded(r.values[i], r.valueLengths[i]);
        if (i + 1 < r.count) t.Add("&");
    }
}

void addRequestLine(RequestText& t, const char* method, const QHTTPRequest& r, const RequestText* query) {
    t.Add(method);
    t.Add(r.path[0] ? r.path : "/");
    if (query && r.count) {
        t.Add("?");
        t.Add(*query);
    }
    t.Add(" HTTP/1.0\r\nHost: ");
    t.Add(r.host);
}

// A POST of body with its content type: the request line, the type and length lines, the
// shared tail and the body. Null when the text cannot be made.
byte* postText(const QHTTPRequest& r, const char* contentType, const RequestText& body, dword* n) {
    RequestText t;
    addRequestLine(t, "POST ", r, nullptr);
    t.Add("\r\nContent-Type: ");
    t.Add(contentType);
    t.Add("\r\nContent-Length: ");
    t.AddNumber(body.Length());
    addTail(t, r);
    t.Add(body);
    return t.Take(n);
}

} // namespace

bool ClassQConnect::SendHTTPText(QHTTPRequest* request, byte* text, dword length) {
    if (!text) return false;
    if (type != QCONNECT_TCPIP) {
        ClassQMemory::DeAlloc(text);
        return false;
    }
    FreePending();
    Disconnect(0);
    pending = text;
    pendingLength = length;
    // The connection's opening Disconnect keeps the request it is about to send; the request is
    // freed once sent or when the attempt fails.
    const bool ok = SearchHostKeeping(request->host, word(request->port), true);
    if (!ok) FreePending();
    return ok;
}

void ClassQConnect::SendHTTPGet(QHTTPRequest* request) {
    if (!request || !fieldsSafe(*request) || !namesSafe(*request, false)) return;
    RequestText query;
    addQuery(query, *request);
    RequestText t;
    addRequestLine(t, "GET ", *request, &query);
    addTail(t, *request);
    dword n = 0;
    byte* text = t.Take(&n);
    SendHTTPText(request, text, n);
}

void ClassQConnect::SendHTTPPost(QHTTPRequest* request) {
    if (!request || !fieldsSafe(*request) || !namesSafe(*request, false)) return;
    RequestText query;
    addQuery(query, *request);
    dword n = 0;
    byte* text = postText(*request, "application/x-www-form-urlencoded", query, &n);
    SendHTTPText(request, text, n);
}

bool ClassQConnect::SendHTTPPostMultipart(QHTTPRequest* request) {
    if (!request || !fieldsSafe(*request) || !namesSafe(*request, true)) return false;
    char boundary[41];
    GenerateBoundary(boundary, 40);
    RequestText body;
    for (dword i = 0; i < request->count; ++i) {
        body.Add("--");
        body.Add(boundary);
        body.Add("\r\nContent-Disposition: form-data; name=\"");
        body.Add(request->names[i] ? request->names[i] : "");
        body.Add("\"");
        if (request->contentTypes[i]) {
            body.Add("; filename=\"");
            body.Add(request->fileNames[i] ? request->fileNames[i] : "");
            body.Add("\"\r\nContent-Type: ");
            body.Add(request->contentTypes[i]);
        }
        body.Add("\r\n\r\n");
        body.Add(request->values[i], request->valueLengths[i]);
        body.Add("\r\n");
    }
    if (request->count) {
        body.Add("--");
        body.Add(boundary);
        body.Add("--\r\n");
    }
    const std::string type = std::string("multipart/form-data; boundary=") + boundary;
    dword n = 0;
    byte* text = postText(*request, type.c_str(), body, &n);
    if (!text) return false;
    return SendHTTPText(request, text, n);
}

void ClassQConnect::SendHTTPGet(const char* url, bool) {
    QHTTPRequest request(url);
    SendHTTPGet(&request);
}

void ClassQConnect::SendHTTPPost(const char* url, bool) {
    QHTTPRequest request(url);
    SendHTTPPost(&request);
}
