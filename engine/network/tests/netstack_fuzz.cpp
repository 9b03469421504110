// Feeds the receive ring hostile byte streams: the first byte picks the ring size, then chunks
// of the input are pushed and packets popped with varying destination sizes.
#include "qnetstack.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    QNetStack s;
    if (!s.Alloc(16u + dword(data[0]) * 64u)) return 0;
    size_t at = 1;
    byte room[70000];
    while (at < size) {
        size_t n = 1 + data[at] % 97;
        ++at;
        if (n > size - at) n = size - at;
        s.Push(data + at, dword(n));
        at += n;
        s.Peek();
        dword want = n & 1 ? sizeof room : dword(n * 3);
        const int r = s.Pop(room, &want);
        if (r != 0 && want > sizeof room) __builtin_trap();
        if (s.Held() > s.Capacity()) __builtin_trap();
    }
    return 0;
}
