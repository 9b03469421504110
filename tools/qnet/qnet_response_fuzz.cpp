// Hostile replies to qnet, end to end from the data events to the body it would write: the input
// arrives in pieces whose sizes come from the input itself, the connection ends (closed or
// silent), and a good verdict must hand out a body that matches its Content-Length.
#include "qnet_response.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // A small capacity now and then, so that the size limit is reached too.
    const dword capacity = data[0] & 1 ? 512 : 1u << 17;
    const bool silent = (data[0] & 2) != 0;
    qnet::Response r(capacity);
    size_t at = 2;
    while (at < size && !r.Judged()) {
        size_t n = 1 + (data[at - 1] % 97);
        if (n > size - at) n = size - at;
        r.Data(data + at, dword(n));
        at += n;
    }
    r.Closed(silent);
    if (!r.Judged()) __builtin_trap();
    if (r.Good() != r.Failure().empty()) __builtin_trap();
    if (r.Good()) {
        if (r.Status() < 200 || r.Status() > 299) __builtin_trap();
        std::vector<byte> body(size_t(r.BodyLength()) + 1);
        if (!r.CopyBody(body.data(), r.BodyLength())) __builtin_trap();
        // The body is the tail of what arrived.
        if (r.BodyLength() > size) __builtin_trap();
    }
    for (char c : r.ContentType())
        if (c < 0x20 || c == 0x7F) __builtin_trap();
    // The URL checks on the same bytes.
    const std::string url(reinterpret_cast<const char*>(data + 1), size - 1);
    qnet::UrlProblem(url.c_str());
    return 0;
}
