// Hostile URLs and coded texts: the URL constructor, form decoding and Base64 decoding.
#include "qconnect.h"
#include "qhttp_request.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> text(data, data + size);
    text.push_back(0);
    QHTTPRequest r(text.data());
    if (std::strlen(r.host) >= sizeof r.host || std::strlen(r.path) >= sizeof r.path) __builtin_trap();
    std::vector<char> decoded(size + 1);
    ClassQConnect::UrlDecode(decoded.data(), text.data());
    std::vector<byte> bytes(size + 4);
    ClassQConnect::Base64Decode(bytes.data(), text.data());
    std::vector<char> encoded(3 * size + 1);
    ClassQConnect::UrlEncode(encoded.data(), text.data());
    return 0;
}
