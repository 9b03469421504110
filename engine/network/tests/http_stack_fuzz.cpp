// Hostile HTTP responses: the input is pushed in pieces whose sizes come from the input itself,
// then every view of the response is read.
#include "qhttp_stack.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    QHTTPStack s;
    if (!s.Alloc(64u + dword(data[0]) * 16u)) return 0;
    size_t at = 1;
    while (at < size) {
        size_t n = 1 + (data[at - 1] % 61);
        if (n > size - at) n = size - at;
        s.Push(data + at, dword(n));
        at += n;
    }
    QHTTPRESPONSE_INFO info;
    if (s.GetResponseInfo(&info)) {
        if (std::strlen(info.location) >= sizeof info.location) __builtin_trap();
        if (std::strlen(info.contentEncoding) >= sizeof info.contentEncoding) __builtin_trap();
    }
    char raw[300];
    s.GetResponseInfo(raw, sizeof raw);
    byte body[128];
    dword n = 0;
    if (s.GetBody(body, &n, sizeof body) && n > sizeof body) __builtin_trap();
    return 0;
}
