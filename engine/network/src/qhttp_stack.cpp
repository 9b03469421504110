/*
 * Collects an HTTP response in one fixed buffer made by Alloc and fills a response record once the
 * header is complete. Push appends bytes and scans only the new ones for the header's end. The
 * scan counters survive between calls, so an end split across two pushes is still found. Once
 * found, headerLength marks where the body starts, the header's last two bytes are zeroed, and
 * ParseHeader reads the status line and known fields into info through CopyField. The body and
 * info getters answer only after that; Clear resets this state without touching the buffer.
 */
#include "qhttp_stack.h"

#include <cstring>
#include <new>

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// A decimal number that ends at the first non-digit, read from at most 15 characters and held
// at limit when larger.
uint64_t readNumber(const char* text, size_t n, uint64_t limit) {
    // v is held at limit after every digit, so v * 10 cannot overflow. "99999" with limit 65535
    // gives 65535.
    uint64_t v = 0;
    for (size_t i = 0; i < n && i < 15 && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + uint64_t(text[i] - '0');
        if (v > limit) v = limit;
    }
    return v;
}

} // namespace

QHTTPStack::QHTTPStack() : buffer(nullptr), capacity(0) {
    Clear();
}

QHTTPStack::~QHTTPStack() {
    DeAlloc();
}

bool QHTTPStack::Alloc(dword size) {
    // Any earlier buffer and response are dropped first. A zero size leaves the stack without a
    // buffer.
    DeAlloc();
    if (size == 0) return false;
    buffer = new (std::nothrow) byte[size];
    if (!buffer) return false;
    capacity = size;
    Clear();
    return true;
}

void QHTTPStack::DeAlloc() {
    delete[] buffer;
    buffer = nullptr;
    capacity = 0;
    Clear();
}

void QHTTPStack::Clear() {
    held = 0;
    headerLength = 0;
    crCount = 0;
    lfCount = 0;
    gzip = false;
    std::memset(&info, 0, sizeof info);
}

bool QHTTPStack::Push(const void* data, dword n) {
    // held never exceeds capacity, so capacity - held cannot wrap. A push that does not fit is
    // refused whole.
    if (!buffer || (n && !data) || n > capacity - held) return false;
    std::memcpy(buffer + held, data, n);
    const dword start = held;
    held += n;
    // The scan stops once the header's end is found, and later pushes skip it because headerLength
    // stays set.
    for (dword i = start; i < held && headerLength == 0; ++i) {
        // After a CR any byte stands for the LF; two such pairs in a row end the header.
        if (crCount == lfCount && buffer[i] == '\r')
            ++crCount;
        else if (crCount == lfCount + 1)
            lfCount = crCount;
        else
            crCount = lfCount = 0;
        // For "\r\n\r\n" at bytes 0 to 3, byte 3 completes the second pair. headerLength becomes
        // 4, and bytes 2 and 3 become zeros.
        if (crCount == 2 && lfCount == 2) {
            headerLength = i + 1;
            buffer[i - 1] = 0;
            buffer[i] = 0;
            ParseHeader();
        }
    }
    return true;
}

dword QHTTPStack::BodySize() const {
    return headerLength ? held - headerLength : 0;
}

bool QHTTPStack::GetBody(void* destination, dword* length, dword room) const {
    if (!headerLength) return false;
    dword n = held - headerLength;
    if (n > room) n = room;
    if (n && !destination) return false;
    if (n) std::memcpy(destination, buffer + headerLength, n);
    if (length) *length = n;
    return true;
}

bool QHTTPStack::GetResponseInfo(QHTTPRESPONSE_INFO* out) const {
    if (!headerLength || !out) return false;
    *out = info;
    return true;
}

bool QHTTPStack::GetResponseInfo(char* text, dword room) const {
    if (!headerLength || !text || room == 0) return false;
    // Copies the raw header with its final line end turned to zeros, cut to room - 1 bytes when it
    // does not fit.
    const dword n = headerLength < room ? headerLength : room - 1;
    std::memcpy(text, buffer, n);
    text[n] = 0;
    return true;
}

// Finds "name" (with its colon) at the start of a header line, case-insensitively, and copies
// its value: from two bytes after the colon up to the line's end, at most size - 1 characters,
// never past the header.
bool QHTTPStack::CopyField(const char* name, char* field, dword size) const {
    const char* header = reinterpret_cast<const char*>(buffer);
    const dword end = headerLength - 2; // the two zeros
    const size_t n = std::strlen(name);
    for (dword line = 0; line < end; ++line) {
        // Only the header's first position and positions right after a CR or LF are tried.
        if (line && header[line - 1] != '\n' && header[line - 1] != '\r') continue;
        if (end - line < n) break;
        size_t k = 0;
        // Only the header's characters are lowered, so name must already be in lower case.
        while (k < n && lower(header[line + k]) == name[k])
            ++k;
        if (k != n) continue;
        // For "Content-Length: 512", the name "content-length:" has 15 characters, so copying
        // starts at the 17th character, the '5'.
        dword from = line + dword(n) + 1;
        dword out = 0;
        while (from < end && out + 1 < size && header[from] != '\r' && header[from] != '\n' &&
               header[from] != 0)
            field[out++] = header[from++];
        field[out] = 0;
        return true;
    }
    return false;
}

void QHTTPStack::ParseHeader() {
    if (!headerLength) return;
    const char* header = reinterpret_cast<const char*>(buffer);
    const dword end = headerLength - 2;
    // The status code is the number after the first space: "HTTP/1.1 200 OK" gives 200.
    for (dword i = 0; i < end; ++i) {
        if (header[i] == ' ') {
            info.statusCode = word(readNumber(header + i + 1, end - i - 1, 65535));
            break;
        }
    }
    char number[16];
    // Absent fields keep the zeros that Clear put into info.
    if (CopyField("content-length:", number, sizeof number))
        info.contentLength = dword(readNumber(number, std::strlen(number), 0xFFFFFFFFu));
    CopyField("date:", info.date, sizeof info.date);
    CopyField("server:", info.server, sizeof info.server);
    CopyField("content-type:", info.contentType, sizeof info.contentType);
    CopyField("content-encoding:", info.contentEncoding, sizeof info.contentEncoding);
    CopyField("location:", info.location, sizeof info.location);
    // The comparison is exact and case-sensitive, so only "gzip" or "x-gzip" sets the flag.
    gzip = std::strcmp(info.contentEncoding, "gzip") == 0 || std::strcmp(info.contentEncoding, "x-gzip") == 0;
}
