// The coders of the HTTP client: form encoding, Base64, URL splitting and the multipart boundary.
#include "qconnect.h"
#include "qstd.h"
#include "qtimer.h"

#include <cstring>
#include <strings.h>

namespace {

// The standard Base64 alphabet. A character's index here is its 6-bit value, which base64Value
// finds by searching.
const char BASE64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Bytes a form keeps as they are; decided on the byte's value, whatever the locale.
bool keptInForm(byte c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    // strchr also finds the terminating zero, so the second test is what keeps byte 0 out.
    return std::strchr("-_.!~*'()", c) != nullptr && c != 0;
}

// Gives -1 for any non-hex character, including the terminating zero. This lets UrlDecode test
// p[1] and then p[2] without running past the end of the text.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int base64Value(char c) {
    // A zero character is kept away from strchr, which would otherwise match the alphabet's
    // terminator at index 64.
    const char* p = c ? std::strchr(BASE64, c) : nullptr;
    return p ? int(p - BASE64) : -1;
}

} // namespace

// Letters, digits and -_.!~*'() are copied, a space becomes '+', and any other byte becomes %XX in
// upper-case hex, so destination needs 3 * length + 1 bytes. Returns the length without the
// terminator: the bytes "a b/" give "a+b%2F" and 6.
dword ClassQConnect::UrlEncode(char* destination, const byte* source, dword length) {
    static const char HEX[] = "0123456789ABCDEF";
    dword out = 0;
    for (dword i = 0; i < length; ++i) {
        const byte c = source[i];
        if (keptInForm(c)) {
            destination[out++] = char(c);
        } else if (c == ' ') {
            destination[out++] = '+';
        } else {
            destination[out++] = '%';
            destination[out++] = HEX[c >> 4];
            destination[out++] = HEX[c & 15];
        }
    }
    destination[out] = 0;
    return out;
}

void ClassQConnect::UrlEncode(char* destination, const char* source) {
    if (!destination) return;
    // A null source encodes as the empty text.
    const size_t n = source ? std::strlen(source) : 0;
    UrlEncode(destination, reinterpret_cast<const byte*>(source), dword(n));
}

void ClassQConnect::UrlDecode(char* destination, const char* source) {
    if (!destination) return;
    dword out = 0;
    // Each input character gives at most one output byte, so destination needs no more than
    // strlen(source) + 1 bytes.
    for (const char* p = source; p && *p; ++p) {
        if (*p == '+') {
            destination[out++] = ' ';
            continue;
        }
        // A "%" without two hexadecimal digits after it stays as it is.
        if (*p == '%' && hexValue(p[1]) >= 0 && hexValue(p[2]) >= 0) {
            destination[out++] = char(hexValue(p[1]) * 16 + hexValue(p[2]));
            // Skips both digits; the loop's ++p then moves past the second.
            p += 2;
            continue;
        }
        destination[out++] = *p;
    }
    destination[out] = 0;
}

// Each full group of three bytes becomes four characters, and a last one or two bytes become two
// or three characters padded with '=' to four. Five bytes thus give 4 + 4 = 8 characters, so
// destination needs 4 * ((length + 2) / 3) + 1 bytes.
void ClassQConnect::Base64Encode(char* destination, const byte* source, dword length) {
    if (!destination) return;
    dword out = 0;
    dword i = 0;
    for (; i + 3 <= length; i += 3) {
        const dword v = dword(source[i]) << 16 | dword(source[i + 1]) << 8 | source[i + 2];
        destination[out++] = BASE64[v >> 18];
        destination[out++] = BASE64[(v >> 12) & 63];
        destination[out++] = BASE64[(v >> 6) & 63];
        destination[out++] = BASE64[v & 63];
    }
    if (i < length) {
        const bool two = i + 1 < length;
        // Missing bytes count as zero, so the unused low bits of the last character are zero.
        const dword v = dword(source[i]) << 16 | (two ? dword(source[i + 1]) << 8 : 0);
        destination[out++] = BASE64[v >> 18];
        destination[out++] = BASE64[(v >> 12) & 63];
        destination[out++] = two ? BASE64[(v >> 6) & 63] : '=';
        destination[out++] = '=';
    }
    destination[out] = 0;
}

void ClassQConnect::Base64Encode(char* destination, const char* source) {
    const size_t n = source ? std::strlen(source) : 0;
    Base64Encode(destination, reinterpret_cast<const byte*>(source), dword(n));
}

// Collects four characters into 24 bits and writes three bytes per group. Decoding stops at the
// first character outside the alphabet, white space included. Returns the byte count, and a zero
// is also written after those bytes.
dword ClassQConnect::Base64Decode(byte* destination, const char* source) {
    if (!destination) return 0;
    dword out = 0;
    dword v = 0;
    int held = 0;
    for (const char* p = source; p && *p; ++p) {
        const int d = base64Value(*p);
        if (d < 0) break; // "=" or a character outside the alphabet ends the text
        v = v << 6 | dword(d);
        if (++held == 4) {
            destination[out++] = byte(v >> 16);
            destination[out++] = byte(v >> 8);
            destination[out++] = byte(v);
            held = 0;
            v = 0;
        }
    }
    // Two leftover characters hold 12 bits, whose top 8 make one byte. Three hold 18 bits, which
    // make two bytes plus 2 padding bits. A single leftover character carries under 8 bits and is
    // dropped.
    if (held == 2) {
        destination[out++] = byte(v >> 4);
    } else if (held == 3) {
        destination[out++] = byte(v >> 10);
        destination[out++] = byte(v >> 2);
    }
    destination[out] = 0;
    return out;
}

bool ClassQConnect::SplitURL(const char* url, char* host, char* path, dword max) {
    if (!url || !host || !path || max == 0) return false;
    const size_t n = std::strlen(url);
    const char* hostStart = url;
    const char* hostEnd;
    const char* pathText;
    size_t pathLength;
    if (url[0] == '/') {
        hostEnd = url + n;
        pathText = "/";
        pathLength = 1;
    } else {
        if (n > 6 && strncasecmp(url, "http://", 7) == 0) hostStart = url + 7;
        const char* slash = std::strchr(hostStart, '/');
        hostEnd = slash ? slash : url + n;
        pathText = slash ? slash : "/";
        pathLength = slash ? std::strlen(slash) : 1;
    }
    const size_t hostLength = size_t(hostEnd - hostStart);
    if (hostLength >= max || pathLength >= max) return false;
    std::memcpy(host, hostStart, hostLength);
    host[hostLength] = 0;
    std::memcpy(path, pathText, pathLength);
    path[pathLength] = 0;
    return true;
}

void ClassQConnect::ExpandString(char* buffer, dword* position, const char* text) {
    if (!buffer || !position || !text) return;
    const size_t n = std::strlen(text);
    // The terminator is copied too, but position moves only by the text's length. The next call
    // therefore writes over it and the buffer stays terminated; making room is the caller's job.
    std::memcpy(buffer + *position, text, n + 1);
    *position += dword(n);
}

// Fills n dashes, then overwrites the end with the text ClassQStd::IntToStr makes from the timer
// count, keeping only its last n characters if it is longer. buffer needs n + 1 bytes. With n = 40
// and an 8-character count, 32 dashes come first.
void ClassQConnect::GenerateBoundary(char* buffer, dword n) {
    if (!buffer) return;
    std::memset(buffer, '-', n);
    buffer[n] = 0;
    char hex[16];
    ClassQStd::IntToStr(hex, int32_t(ClassQRTimer::Count()), 16, true);
    const dword h = dword(std::strlen(hex));
    const dword take = h < n ? h : n;
    std::memcpy(buffer + n - take, hex + (h - take), take);
}
